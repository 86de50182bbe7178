#!/usr/bin/env bash
# The real game on a real X server: it starts, opens its title window and keeps running,
# with nothing said on standard error; then it is stopped.
# usage: under_xvfb.sh GAME_BINARY
set -euo pipefail
game=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  export XDG_RUNTIME_DIR=$(mktemp -d)
  "$1" 2>"$2" &
  pid=$!
  sleep 2
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; echo "the game ended by itself with status $?" >&2; exit 1
  fi
  kill "$pid"
  wait "$pid" || true
' _ "$game" "$log"

if [ -s "$log" ]; then
  echo "the game wrote to standard error:" >&2
  cat "$log" >&2
  exit 1
fi
echo "the game ran under Xvfb"
