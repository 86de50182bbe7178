#!/usr/bin/env bash
# A whole run from the keyboard alone, with the real game on a virtual X server under a window
# manager, the keys typed as a player types them: Return on "ゲームスタート", P to start,
# the arrows to steer, Return on the end-of-run box and on "戻る", and the window manager's
# Alt+F4 on the title window ends the game with status 0. On the way, what the window manager
# is told: the box is a dialog of one size without minimise or maximise, transient for the
# race window, as the record window is.
# usage: keyboard_run_under_xvfb.sh GAME_BINARY
set -euo pipefail
game=$(realpath "$1")
log=$(mktemp)
trap 'rm -f "$log"' EXIT

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  export XDG_RUNTIME_DIR=$(mktemp -d)
  openbox >/dev/null 2>&1 &
  wm=$!
  # xdotool activates windows through the window manager: wait until it says it can (a
  # loaded machine may take many seconds to start it).
  wm_ready() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q "_NET_ACTIVE_WINDOW"; }
  for _ in $(seq 600); do wm_ready && break; sleep 0.1; done
  wm_ready || { echo "the window manager did not start" >&2; kill "$wm"; exit 1; }
  (cd / && exec "$1") 2>"$2" &
  game=$!
  step() { echo "step: $*"; }
  shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
  # Waits up to $2 tenths of a second for the window named $1 to be shown (or, with "!", gone).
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
  fail() { echo "$*" >&2; kill "$game" 2>/dev/null; kill "$wm"; exit 1; }
  id_of() { xdotool search --onlyvisible --name "^$1\$" | head -n1; }
  transient_for() {
    printf "%d" "$(xprop -id "$1" WM_TRANSIENT_FOR | sed -n "s/.*window id # //p")"
  }

  await Form1 200 || fail "the title window did not show"
  step "Return on the title"
  xdotool key Return
  await frmMain 50 || fail "Return did not press ゲームスタート"
  step "P, then steering"
  xdotool key p
  sleep 0.5
  xdotool key Right
  sleep 0.3
  xdotool key Left
  # The run ends when a block meets the star; its box is titled with the product name.
  await VELTORA 900 || fail "the run did not end with its box"
  box=$(id_of VELTORA)
  race=$(id_of frmMain)
  [ "$(transient_for "$box")" = "$race" ] || fail "the box is not transient for the race window"
  xprop -id "$box" _NET_WM_WINDOW_TYPE | grep -q "= _NET_WM_WINDOW_TYPE_DIALOG" ||
    fail "the box is not a dialog to the window manager"
  # Motif hints: flags, functions (8 minimise, 16 maximise), decorations (32, 64 the same).
  read -r functions decorations < <(xprop -id "$box" _MOTIF_WM_HINTS |
    sed -n "s/.*= [^,]*, \([^,]*\), \([^,]*\),.*/\1 \2/p")
  [ $((functions & 24)) -eq 0 ] && [ $((decorations & 96)) -eq 0 ] ||
    fail "the box offers minimise or maximise (hints $functions $decorations)"
  step "Return on the box"
  xdotool key Return
  await frmkiroku 50 || fail "Return on the box did not lead to the record window"
  await "!VELTORA" 50 || fail "the box stayed open"
  [ "$(transient_for "$(id_of frmkiroku)")" = "$race" ] ||
    fail "the record window is not transient for the race window"
  step "Return on 戻る"
  xdotool key Return
  await "!frmkiroku" 50 || fail "Return did not press 戻る"
  shown frmMain || fail "the race window is not back"
  step "Alt+F4 on the title"
  title=$(xdotool search --onlyvisible --name "^Form1\$" | head -n1)
  xdotool windowactivate --sync "$title" key --clearmodifiers alt+F4
  for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game" 2>/dev/null && fail "the game went on after its title window closed"
  wait "$game"
  code=$?
  kill "$wm"
  wait "$wm" 2>/dev/null
  [ "$code" -eq 0 ] || { echo "the game ended with status $code" >&2; exit 1; }
' _ "$game" "$log"

if [ -s "$log" ]; then
  echo "the game wrote to standard error:" >&2
  cat "$log" >&2
  exit 1
fi
echo "a run from the keyboard alone, and the game ended cleanly"
