#!/usr/bin/env bash
# A newcomer's evening on a virtual X server under a window manager, the keys typed as a player
# types them: three runs played (Return on "ゲームスタート", P, the end-of-run box and "戻る"),
# the game closed; watched from the command line, the game's final close ends the watcher, and
# a damaged file is refused; started again, B on the title window opens "記録一覧" over the
# three runs kept (the index it wrote lists them), and Return on the list starts a watcher
# whose windows say "（再生中）", whose own close ends it alone.
# usage: best_runs_under_xvfb.sh GAME_BINARY REPLAY_BINARY
set -euo pipefail
game=$(realpath "$1")
replay=$(realpath "$2")
# shellcheck source=tests/qt/xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
start_session

export XDG_DATA_HOME="$work/data"
games="$XDG_DATA_HOME/veltora/games"
watcher=
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; stop_session' EXIT
step() { echo "step: $*"; }
gone() {
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
# Waits until no shown window is named $1.
vanished() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
start_game() {
  (cd / && exec "$game") 2>>"$work/err" &
  pid=$!
  title=$(window_named Form1) || fail "the title window did not show"
}
close_game() {
  xdotool windowactivate --sync "$title" key --clearmodifiers alt+F4
  gone "$pid" || fail "the game went on after its title window closed"
  wait "$pid" || fail "the game ended with status $?"
  pid=
}

start_game
step "Return on the title"
xdotool windowactivate --sync "$title" key Return
race=$(window_named frmMain) || fail "Return did not press ゲームスタート"
for run in 1 2 3; do
  step "run $run"
  xdotool windowactivate --sync "$race" key p
  # The run ends when a block meets the star; its box is titled with the product name.
  box=$(window_named VELTORA) || fail "run $run did not end with its box"
  xdotool windowactivate --sync "$box" key Return
  record=$(window_named frmkiroku) || fail "Return on the box did not lead to the record window"
  xdotool windowactivate --sync "$record" key Return
  vanished frmkiroku || fail "Return did not press 戻る"
  race=$(window_named frmMain) || fail "the race window is not back"
done
step "the game closed"
close_game
kept=$(ls "$games")
[ "$(echo "$kept" | wc -l)" -eq 1 ] || fail "not one game kept: $kept"
runs=$("$replay" --runs "$games/$kept")
[ "$(echo "$runs" | wc -l)" -eq 3 ] || fail "the kept game has not three runs: $runs"

step "watched to its end, 100 times faster: its final close ends the watcher"
timeout 60 "$game" --watch "$games/$kept" --speed 100 2>>"$work/err" ||
  fail "the watcher did not end by itself with status 0"
printf 'game 1.0.0.0 2026-12-26T14:03:07.250+09:00\nwait 1x\n' >"$work/damaged"
status=0
"$game" --watch "$work/damaged" 2>"$work/damaged.err" || status=$?
[ "$status" -eq 1 ] && grep -q '^veltora: cannot watch .*damaged at line 2' "$work/damaged.err" ||
  fail "a damaged file was watched ($status): $(cat "$work/damaged.err")"

step "started again, B on the title"
start_game
xdotool windowactivate --sync "$title" key b
list=$(window_named "記録一覧") || fail "B did not open 記録一覧"
# What the list was made from: the first game's three runs (this session's has none yet).
listed=$(grep -c '^R ' "$XDG_DATA_HOME/veltora/games.index")
[ "$listed" -eq 3 ] || fail "the list was made from $listed runs"
step "Return on the list: a watcher"
xdotool windowactivate --sync "$list" key Return
watched=$(window_named "Form1（再生中）") || fail "no watcher showed the title window"
watcher=$(xdotool getwindowpid "$watched")
[ "$watcher" != "$pid" ] || fail "the watcher is the game itself"
# Watching is never recorded: the first game and this session's, no third.
[ "$(ls "$games" | wc -l)" -eq 2 ] || fail "the watcher kept a game"
step "the watcher closed: the game plays on"
xdotool windowactivate --sync "$watched" key --clearmodifiers alt+F4
gone "$watcher" || fail "the watcher went on after its window closed"
watcher=
kill -0 "$pid" 2>/dev/null || fail "closing the watcher ended the game"
close_game

if [ -s "$work/err" ]; then
  echo "the game wrote to standard error:" >&2
  cat "$work/err" >&2
  exit 1
fi
echo "three runs kept, listed by B after a restart, and watched"
