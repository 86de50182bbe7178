#!/usr/bin/env bash
# Two runs played on a virtual X server as a player plays them, keys and mouse clicks from
# xdotool, the whole game stopped (SIGSTOP) for 300 ms three times in each run; the game
# records itself. The recording, replayed, must show what the live windows showed at each end
# of a run, and list those runs (check_recording.py).
# usage: recorded_runs_under_xvfb.sh RECORDING_GAME REPLAY_TOOL
set -euo pipefail
game=$(realpath "$1")
tool=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
# shellcheck source=tests/qt/xvfb_session.sh
source "$here/xvfb_session.sh"
start_session

(cd / && exec "$game" "$work/recording" "$work/witness") 2>"$work/err" &
pid=$!
shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
gone() {
  local _
  for _ in $(seq 50); do shown "$1" || return 0; sleep 0.1; done
  return 1
}
# A mouse click at x y of the window named $1.
click() { xdotool mousemove --window "$(window_named "$1")" "$2" "$3" click 1; }
stall() { kill -STOP "$pid"; sleep 0.3; kill -CONT "$pid"; }

# The lane-press balance ("→" raises it, "←" lowers it) over the whole game: "→" is pressed only
# while it is well below zero, so that it never meets the centre-star mode's trigger count (a
# positive digit), in which no "×" can end the run.
balance=0
# Steers now and then with a key or a click, stops the game three times, until the run ends
# (its box is titled with the product name).
play_run() {
  local presses=0 stalls=0 move _
  for _ in $(seq 300); do
    shown VELTORA && return 0
    move=$((RANDOM % 6))
    if [ $move -eq 1 ] || [ $move -eq 4 ]; then
      if [ $balance -lt -2 ]; then
        balance=$((balance + 1))
      else
        move=$((move + 1))
      fi
    fi
    case $move in
      0 | 2 | 3) balance=$((balance - 1)) ;;
    esac
    case $move in
      0) xdotool key Left ;;
      1) xdotool key Right ;;
      2) xdotool key a ;;
      3) click frmMain 100 404 ;;
      4) click frmMain 301 404 ;;
      *) ;;
    esac
    presses=$((presses + 1))
    if [ $stalls -lt 3 ] && [ $((presses % 3)) -eq 0 ]; then
      stall
      stalls=$((stalls + 1))
    fi
    sleep 0.$((RANDOM % 4 + 1))
  done
  return 1
}

window_named Form1 >/dev/null || fail "the title window did not show"
click Form1 206 338
window_named frmMain >/dev/null || fail "a click on ゲームスタート did not open the race"
xdotool key p
play_run || fail "the first run did not end"
xdotool key Return
window_named frmkiroku >/dev/null || fail "Return on the box did not lead to the record window"
gone VELTORA || fail "the box stayed open"
click frmkiroku 209 405
gone frmkiroku || fail "a click on 戻る did not close the record window"
click frmMain 201 435
play_run || fail "the second run did not end"
xdotool key Return
window_named frmkiroku >/dev/null || fail "Return on the second box did not lead to the record window"
xdotool key Return
gone frmkiroku || fail "Return did not press 戻る"
key_on "$(window_named Form1)" --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the game went on after its title window closed"
code=0
wait "$pid" || code=$?
pid=
[ "$code" -eq 0 ] || fail "the game ended with status $code"
if [ -s "$work/err" ]; then
  cat "$work/err" >&2
  fail "the game wrote to standard error"
fi
python3 "$here/check_recording.py" "$tool" "$work/recording" "$work/witness" 1
