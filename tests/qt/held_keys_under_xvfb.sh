#!/usr/bin/env bash
# The keys a player holds down, on a real (virtual) X server that repeats a held key quickly:
# each of P, Left and Right held 50 times counts one press per hold, every time.
# Left and Right before the first run: 50 holds of each, in turn, leave the lane-press balance
# where it was, so that the star of the centre-star mode shows at the 8th tap of "→" after
# them and not before (a hold counted twice moves that tap). P: after every second hold the
# run stands again, its button reading "スタート" as before the first; so that no "×" ends
# the run meanwhile, the star is taken off the road ("→" in the centre-star mode) as soon as
# a hold has started the run.
# usage: held_keys_under_xvfb.sh GAME_BINARY
set -euo pipefail
game=$(realpath "$1")
# shellcheck source=tests/qt/xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"

# The server repeats a held key after 30 ms, every 10 ms: a hold of 100 ms is a press and
# several repeats (the game takes a press 2 ms after a release for a repeat only when the key
# was down 20 ms or more).
start_session -ardelay 30 -arinterval 10

(cd / && exec "$game") 2>"$work/err" &
pid=$!
title=$(window_named Form1) || fail "the title window did not show"
key_on "$title" Return
race=$(window_named frmMain) || fail "Return did not open the race window"
xdotool windowactivate --sync "$race"
sleep 0.5

# Holds key $1 for $2 seconds (0.1 when not given).
hold() {
  xdotool keydown "$1"
  sleep "${2:-0.1}"
  xdotool keyup "$1"
  sleep 0.05
}
# A picture of one area of the race window's client area, as a checksum; and the share of
# its pixels in one colour.
snap() { import -window "$race" "$work/snap.png"; }
area_sum() { snap && convert "$work/snap.png" -crop "$1" +repage -format '%#' info:; }
share_of() {
  snap && convert "$work/snap.png" -crop "$1" +repage -fill black +opaque "$2" \
    -fill white -opaque "$2" -format '%[fx:mean]' info:
}
centre_star="77x77+165+217"
centre_star_shows() { awk -v s="$(share_of "$centre_star" "#FFFF00")" 'BEGIN { exit !(s > 0.05) }'; }

# Before the first run nothing moves: long holds, many repeats.
for _ in $(seq 50); do
  hold Right 0.3
  hold Left 0.3
done
centre_star_shows && fail "a held → counted twice: the centre star came during the holds"
# The balance is 0 again: seven taps of "→" bring it to the trigger count, the eighth opens the mode.
for _ in $(seq 7); do
  xdotool key Right
  sleep 0.05
done
sleep 0.2
centre_star_shows && fail "the balance was off after the holds: the centre star came early"
xdotool key Right
sleep 0.3
centre_star_shows || fail "a held ← counted twice: the 8th tap of → did not open the centre star"

button="114x45+144+413"
standing=$(area_sum "$button")
for round in $(seq 25); do
  # The hold that starts the run: P repeats, then "→" takes the star off the road (and ends
  # the repeating, as the server repeats only the last key pressed), then P is let go.
  xdotool keydown p
  sleep 0.07
  xdotool key Right
  sleep 0.03
  xdotool keyup p
  sleep 0.05
  hold p
  sleep 0.1
  if [ "$(area_sum "$button")" != "$standing" ]; then
    xdotool search --onlyvisible --name "^VELTORA\$" >/dev/null &&
      fail "round $round: a × ended the run before the holds were done (the test's timing)"
    fail "round $round: two holds of P did not start and stop the run once each"
  fi
done
# And the holds did toggle it: one more starts the run.
hold p
sleep 0.1
[ "$(area_sum "$button")" != "$standing" ] || fail "a hold of P did not start the run"

kill -0 "$pid" 2>/dev/null || fail "the game ended on its own"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
if grep -q . "$work/err"; then
  cat "$work/err" >&2
  fail "the game wrote to standard error"
fi
echo "each held key counted once per hold"
