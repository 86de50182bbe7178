#!/usr/bin/env bash
# Another X client destroys a window the game owns (xdotool windowclose): the title window,
# the race window shown, the race window hidden by its close box. Each time the game ends at
# once with status 1 and one line that names the window, and nothing else on standard error.
# usage: window_destroyed_under_xvfb.sh GAME_BINARY
set -euo pipefail
game=$(realpath "$1")
work=$(mktemp -d)
xpid=
wm=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$*" >&2; exit 1; }

Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

openbox >/dev/null 2>&1 &
wm=$!
wm_ready() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q "_NET_ACTIVE_WINDOW"; }
for _ in $(seq 600); do wm_ready && break; sleep 0.1; done
wm_ready || fail "the window manager did not start"

# The id of the window named $1 (shown, or with "any" also hidden), once there is one.
window_named() {
  local only=--onlyvisible
  [ "${2:-}" = any ] && only=
  for _ in $(seq 200); do
    xdotool search $only --name "^$1\$" 2>/dev/null | head -n1 && return 0
    sleep 0.1
  done
  return 1
}

# $1: which window goes; $2: what is done first ("" or "race", "race hidden").
for case in "Form1:" "frmMain:race" "frmMain:race hidden"; do
  target=${case%%:*}
  before=${case#*:}
  (cd / && exec "$game") 2>"$work/err" &
  pid=$!
  title=$(window_named Form1) || fail "$case: the title window did not show"
  if [ -n "$before" ]; then
    xdotool windowactivate --sync "$title" key Return
    race=$(window_named frmMain) || fail "$case: Return did not open the race window"
    if [ "$before" = "race hidden" ]; then
      xdotool windowactivate --sync "$race" key --clearmodifiers alt+F4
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
