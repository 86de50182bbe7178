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
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  export XDG_RUNTIME_DIR=$(mktemp -d)
  work=$3
  openbox >/dev/null 2>&1 &
  wm=$!
  wm_ready() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q "_NET_ACTIVE_WINDOW"; }
  for _ in $(seq 600); do wm_ready && break; sleep 0.1; done
  wm_ready || { echo "the window manager did not start" >&2; kill "$wm"; exit 1; }
  (cd / && exec "$1" "$work/recording" "$work/witness") 2>"$2" &
  game=$!
  shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
  window() { xdotool search --onlyvisible --name "^$1\$" | head -n1; }
  await() {
    local want=$1 limit=$2
    for _ in $(seq "$limit"); do
      if [ "${want#!}" = "$want" ]; then shown "$want" && return 0
      else shown "${want#!}" || return 0; fi
      sleep 0.1
    done
    echo "timed out waiting for $want" >&2
    return 1
  }
  fail() { echo "$*" >&2; kill -CONT "$game" 2>/dev/null; kill "$game" 2>/dev/null; kill "$wm"; exit 1; }
  # A mouse click at x y of the window named $1.
  click() { xdotool mousemove --window "$(window "$1")" "$2" "$3" click 1; }
  stall() { kill -STOP "$game"; sleep 0.3; kill -CONT "$game"; }

  # Steers now and then with a key or a click, stops the game three times, until the run ends.
  play_run() {
    local presses=0 stalls=0
    for _ in $(seq 300); do
      shown VELTORA && return 0
      case $((RANDOM % 6)) in
        0) xdotool key Left ;;
        1) xdotool key Right ;;
        2) xdotool key a ;;
        3) click frmMain 100 404 ;;
        4) click frmMain 301 404 ;;
        *) ;;
      esac
      presses=$((presses + 1))
      if [ $stalls -lt 3 ] && [ $((presses % 3)) -eq 0 ]; then stall; stalls=$((stalls + 1)); fi
      sleep 0.$((RANDOM % 4 + 1))
    done
    return 1
  }

  await Form1 200 || fail "the title window did not show"
  click Form1 206 338
  await frmMain 50 || fail "a click on ゲームスタート did not open the race"
  xdotool key p
  play_run || fail "the first run did not end"
  xdotool key Return
  await frmkiroku 50 || fail "Return on the box did not lead to the record window"
  await "!VELTORA" 50 || fail "the box stayed open"
  click frmkiroku 209 405
  await "!frmkiroku" 50 || fail "a click on 戻る did not close the record window"
  click Form1 206 338
  await frmMain 50 || fail "the race did not open again"
  click frmMain 201 435
  play_run || fail "the second run did not end"
  xdotool key Return
  await frmkiroku 50 || fail "Return on the second box did not lead to the record window"
  xdotool key Return
  await "!frmkiroku" 50 || fail "Return did not press 戻る"
  title=$(window Form1)
  xdotool windowactivate --sync "$title" key --clearmodifiers alt+F4
  for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game" 2>/dev/null && fail "the game went on after its title window closed"
  wait "$game"
  code=$?
  kill "$wm"
  wait "$wm" 2>/dev/null
  [ "$code" -eq 0 ] || { echo "the game ended with status $code" >&2; exit 1; }
' _ "$game" "$work/stderr" "$work"

if [ -s "$work/stderr" ]; then
  echo "the game wrote to standard error:" >&2
  cat "$work/stderr" >&2
  exit 1
fi
python3 "$here/check_recording.py" "$tool" "$work/recording" "$work/witness" 1
