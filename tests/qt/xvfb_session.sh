# shellcheck shell=bash
# Sourced by the tests that play the real game on a virtual X server under a window manager:
#   start_session [XVFB_OPTION...]   a free display (chosen by the server), openbox on it,
#                                    DISPLAY and XDG_RUNTIME_DIR set, all stopped on exit
#   window_named NAME [any]          the id of the shown (or with "any", any) window NAME,
#                                    once there is one; fails after 20 s
#   fail MESSAGE...                  says so and exits 1
#   step WORDS...                    says what the test does next
#   ended PID / vanished NAME        once the process has ended / no shown window is NAME;
#                                    fail after 10 s
#   start_game [ARG...]              $game started (stderr added to $work/err), its process
#                                    id in $pid, its title window's in $title
#   play_runs N                      Return on the title, then N runs as a player plays them
#                                    (P, Return on the end-of-run box, Return on "戻る")
#   close_game                       Alt+F4 on the title window; the game must end with 0
#   key_on WINDOW KEY...             xdotool's key KEY... once WINDOW is the active window;
#                                    fails after 10 s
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

step() { echo "step: $*"; }

# On a loaded machine the window manager may fail to make a window active ("XGetWindowProperty
# failed"), and the keys would then go to whatever window has the focus: ask again until the
# window really is the active one.
key_on() {
  local window=$1 _
  shift
  for _ in $(seq 100); do
    if xdotool windowactivate --sync "$window" 2>/dev/null &&
      [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; then
      xdotool key "$@"
      return 0
    fi
    sleep 0.1
  done
  fail "window $window did not become the active one"
}
ended() {
  local _
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
vanished() {
  local _
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
start_game() {
  (cd / && exec "$game" "$@") 2>>"$work/err" &
  pid=$!
  title=$(window_named Form1) || fail "the title window did not show"
}
play_runs() {
  local run box record race
  key_on "$title" Return
  race=$(window_named frmMain) || fail "Return did not press ゲームスタート"
  for run in $(seq "$1"); do
    step "run $run"
    key_on "$race" p
    # The run ends when a block meets the star; its box is titled with the product name.
    box=$(window_named VELTORA) || fail "run $run did not end with its box"
    key_on "$box" Return
    record=$(window_named frmkiroku) || fail "Return on the box did not lead to the record window"
    key_on "$record" Return
    vanished frmkiroku || fail "Return did not press 戻る"
    race=$(window_named frmMain) || fail "the race window is not back"
  done
}
close_game() {
  key_on "$title" --clearmodifiers alt+F4
  ended "$pid" || fail "the game went on after its title window closed"
  wait "$pid" || fail "the game ended with status $?"
  pid=
}
