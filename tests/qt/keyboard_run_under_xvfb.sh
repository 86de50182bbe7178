#!/usr/bin/env bash
# A whole run from the keyboard alone, with the real game on a virtual X server under a window
# manager, the keys typed as a player types them: Return on "ゲームスタート", P to start,
# the arrows to steer, Return on the end-of-run box and on "戻る", and the window manager's
# Alt+F4 on the title window ends the game with status 0.
# usage: keyboard_run_under_xvfb.sh GAME_BINARY
set -euo pipefail
game=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
log=$(mktemp)
trap 'rm -f "$log"' EXIT

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  export XDG_RUNTIME_DIR=$(mktemp -d)
  source "$3/desktop_session.sh"
  (cd / && exec "$1") 2>"$2" &
  game=$!
  step() { echo "step: $*"; }
  fail() { echo "$*" >&2; kill "$game" 2>/dev/null; kill "$wm"; exit 1; }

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
  step "Return on the box"
  xdotool key Return
  await frmkiroku 50 || fail "Return on the box did not lead to the record window"
  await "!VELTORA" 50 || fail "the box stayed open"
  step "Return on 戻る"
  xdotool key Return
  await "!frmkiroku" 50 || fail "Return did not press 戻る"
  shown frmMain || fail "the race window is not back"
  step "Alt+F4 on the title"
  close_title_and_end
' _ "$game" "$log" "$here"

if [ -s "$log" ]; then
  echo "the game wrote to standard error:" >&2
  cat "$log" >&2
  exit 1
fi
echo "a run from the keyboard alone, and the game ended cleanly"
