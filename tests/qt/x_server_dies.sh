#!/usr/bin/env bash
# The real game when its X server dies under it: it ends with status 1 and Qt's one line
# about the broken connection, and nothing else; in the sanitizer build, no leak report
# (the D-Bus library keeps memory when the program is ended from the X error handler).
# usage: x_server_dies.sh GAME_BINARY
set -euo pipefail
game=$1
work=$(mktemp -d)
xpid=
trap '[ -n "$xpid" ] && kill "$xpid" 2>/dev/null; rm -rf "$work"' EXIT

# A free display number, chosen by the server itself.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }

unset QT_QPA_PLATFORM WAYLAND_DISPLAY
mkdir -m 700 "$work/runtime"
DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR="$work/runtime" "$game" 2>"$work/err" &
pid=$!
sleep 2
kill "$xpid"
wait "$xpid" 2>/dev/null || true
xpid=
status=0
wait "$pid" || status=$?

if [ "$status" -ne 1 ] || grep -q -v -e 'The X11 connection broke' -e '^$' "$work/err"; then
  echo "the game ended with status $status and said:" >&2
  cat "$work/err" >&2
  exit 1
fi
echo "the game ended with status 1 when the X server died"
