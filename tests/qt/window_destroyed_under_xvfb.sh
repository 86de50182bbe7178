#!/usr/bin/env bash
# Another X client destroys a window the game owns (xdotool windowclose): the title window,
# the race window shown, the race window hidden by its close box. Each time the game ends at
# once with status 1 and one line that names the window, and nothing else on standard error.
# usage: window_destroyed_under_xvfb.sh GAME_BINARY
set -euo pipefail
game=$(realpath "$1")
# shellcheck source=tests/qt/xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
# shellcheck disable=SC2119  # the server's defaults, no options of this script's
start_session

# $1: which window goes; $2: what is done first ("" or "race", "race hidden").
for case in "Form1:" "frmMain:race" "frmMain:race hidden"; do
  target=${case%%:*}
  before=${case#*:}
  (cd / && exec "$game") 2>"$work/err" &
  pid=$!
  title=$(window_named Form1) || fail "$case: the title window did not show"
  if [ -n "$before" ]; then
    key_on "$title" Return
    race=$(window_named frmMain) || fail "$case: Return did not open the race window"
    if [ "$before" = "race hidden" ]; then
      key_on "$race" --clearmodifiers alt+F4
      shown() { xdotool search --onlyvisible --name "^frmMain\$" >/dev/null 2>&1; }
      for _ in $(seq 50); do shown || break; sleep 0.1; done
      shown && fail "$case: Alt+F4 did not hide the race window"
    fi
  fi
  xdotool windowclose "$(window_named "$target" any)"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "$case: the game went on without its window"
  status=0
  wait "$pid" || status=$?
  pid=
  expected="veltora: the window \"$target\" was destroyed by another program"
  if [ "$status" -ne 1 ] || [ "$(cat "$work/err")" != "$expected" ]; then
    echo "$case: the game ended with status $status and said:" >&2
    cat "$work/err" >&2
    exit 1
  fi
done
echo "the game ended with status 1 and a message whenever its window was destroyed"
