# shellcheck shell=bash
# Sourced by the tests that play the real game on a virtual X server under a window manager:
#   start_session [XVFB_OPTION...]   a free display (chosen by the server), openbox on it,
#                                    DISPLAY and XDG_RUNTIME_DIR set, all stopped on exit
#   window_named NAME [any]          the id of the shown (or with "any", any) window NAME,
#                                    once there is one; fails after 20 s
#   fail MESSAGE...                  says so and exits 1
# The game's process id, if a test keeps it in $pid, is stopped on exit too.
work=$(mktemp -d)
xpid=
wm=
pid=
stop_session() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap stop_session EXIT
fail() {
  echo "$*" >&2
  exit 1
}

start_session() {
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 "$@" 3>"$work/display" \
    2>"$work/xvfb.log" &
  xpid=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
  openbox >/dev/null 2>&1 &
  wm=$!
  # xdotool activates windows through the window manager: wait until it says it can (a
  # loaded machine may take many seconds to start it).
  local _
  for _ in $(seq 600); do wm_ready && return 0; sleep 0.1; done
  fail "the window manager did not start"
}
wm_ready() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q "_NET_ACTIVE_WINDOW"; }

window_named() {
  local only=--onlyvisible _
  [ "${2:-}" = any ] && only=
  for _ in $(seq 200); do
    xdotool search $only --name "^$1\$" 2>/dev/null | head -n1 | grep . && return 0
    sleep 0.1
  done
  return 1
}
