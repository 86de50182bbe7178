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
# shellcheck source=tests/qt/xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
start_session

transient_for() {
  printf "%d" "$(xprop -id "$1" WM_TRANSIENT_FOR | sed -n "s/.*window id # //p")"
}

start_game
step "Return on the title"
key_on "$title" Return
race=$(window_named frmMain) || fail "Return did not press ゲームスタート"
step "P, then steering"
key_on "$race" p
sleep 0.5
key_on "$race" Right
sleep 0.3
key_on "$race" Left
# The run ends when a block meets the star; its box is titled with the product name.
box=$(window_named VELTORA) || fail "the run did not end with its box"
[ "$(transient_for "$box")" = "$race" ] || fail "the box is not transient for the race window"
xprop -id "$box" _NET_WM_WINDOW_TYPE | grep -q "= _NET_WM_WINDOW_TYPE_DIALOG" ||
  fail "the box is not a dialog to the window manager"
# Motif hints: flags, functions (8 minimise, 16 maximise), decorations (32, 64 the same).
read -r functions decorations < <(xprop -id "$box" _MOTIF_WM_HINTS |
  sed -n "s/.*= [^,]*, \([^,]*\), \([^,]*\),.*/\1 \2/p")
[ $((functions & 24)) -eq 0 ] && [ $((decorations & 96)) -eq 0 ] ||
  fail "the box offers minimise or maximise (hints $functions $decorations)"
step "Return on the box"
key_on "$box" Return
record=$(window_named frmkiroku) || fail "Return on the box did not lead to the record window"
vanished VELTORA || fail "the box stayed open"
[ "$(transient_for "$record")" = "$race" ] ||
  fail "the record window is not transient for the race window"
step "Return on 戻る"
key_on "$record" Return
vanished frmkiroku || fail "Return did not press 戻る"
window_named frmMain >/dev/null || fail "the race window is not back"
step "Alt+F4 on the title"
close_game

if [ -s "$work/err" ]; then
  echo "the game wrote to standard error:" >&2
  cat "$work/err" >&2
  exit 1
fi
echo "a run from the keyboard alone, and the game ended cleanly"
