# Sourced inside an Xvfb session by the tests that play the real game under a window manager:
# starts openbox and waits until it can activate windows, and finds windows by their titles.
# After it: $wm is the window manager's process.

openbox >/dev/null 2>&1 &
wm=$!
# xdotool activates windows through the window manager: wait until it says it can (a loaded
# machine may take many seconds to start it).
wm_ready() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q "_NET_ACTIVE_WINDOW"; }
for _ in $(seq 600); do wm_ready && break; sleep 0.1; done
wm_ready || { echo "the window manager did not start" >&2; kill "$wm"; exit 1; }

shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
window() { xdotool search --onlyvisible --name "^$1\$" | head -n1; }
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

# The window manager's Alt+F4 on the title window: the game ($game) must end, with status 0,
# and the session ends with it (fail is the caller's).
close_title_and_end() {
  xdotool windowactivate --sync "$(window Form1)" key --clearmodifiers alt+F4
  for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game" 2>/dev/null && fail "the game went on after its title window closed"
  wait "$game"
  local code=$?
  kill "$wm"
  wait "$wm" 2>/dev/null
  [ "$code" -eq 0 ] || { echo "the game ended with status $code" >&2; exit 1; }
}
