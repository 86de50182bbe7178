#!/usr/bin/env bash
# The desktop entry's StartupWMClass is the class the game's windows carry on a real X
# server, so that a dock or task bar puts them under the entry (its icon, its name).
# usage: wm_class_under_xvfb.sh GAME_BINARY DESKTOP_ENTRY
set -euo pipefail
game=$1
entry=$2

wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
if [ -z "$wanted" ]; then
  echo "the desktop entry has no StartupWMClass" >&2
  exit 1
fi

classes=$(xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  export XDG_RUNTIME_DIR=$(mktemp -d)
  trap "rm -rf \"$XDG_RUNTIME_DIR\"" EXIT
  "$1" 2>/dev/null &
  pid=$!
  for _ in $(seq 50); do
    windows=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true)
    [ -n "$windows" ] && break
    sleep 0.1
  done
  for window in $windows; do
    xprop -id "$window" WM_CLASS
  done
  kill "$pid"
  wait "$pid" || true
' _ "$game")

if [ -z "$classes" ]; then
  echo "the game showed no window" >&2
  exit 1
fi
# WM_CLASS(STRING) = "instance", "class": the class is the second string.
while IFS= read -r line; do
  class=$(printf '%s\n' "$line" | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
  if [ "$class" != "$wanted" ]; then
    echo "a window's WM_CLASS is not the entry's StartupWMClass $wanted: $line" >&2
    exit 1
  fi
done <<< "$classes"
echo "the game's windows carry the class $wanted"
