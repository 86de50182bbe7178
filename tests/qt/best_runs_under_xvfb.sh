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
start_game
step "Return on the title, three runs"
play_runs 3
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
key_on "$title" b
list=$(window_named "記録一覧") || fail "B did not open 記録一覧"
# What the list was made from: the first game's three runs (this session's has none yet).
listed=$(grep -c '^R ' "$XDG_DATA_HOME/veltora/games.index")
[ "$listed" -eq 3 ] || fail "the list was made from $listed runs"
step "Return on the list: a watcher"
key_on "$list" Return
watched=$(window_named "Form1（再生中）") || fail "no watcher showed the title window"
watcher=$(xdotool getwindowpid "$watched")
[ "$watcher" != "$pid" ] || fail "the watcher is the game itself"
# Watching is never recorded: the first game and this session's, no third.
[ "$(ls "$games" | wc -l)" -eq 2 ] || fail "the watcher kept a game"
step "the watcher closed: the game plays on"
key_on "$watched" --clearmodifiers alt+F4
ended "$watcher" || fail "the watcher went on after its window closed"
watcher=
kill -0 "$pid" 2>/dev/null || fail "closing the watcher ended the game"
close_game

if [ -s "$work/err" ]; then
  echo "the game wrote to standard error:" >&2
  cat "$work/err" >&2
  exit 1
fi
echo "three runs kept, listed by B after a restart, and watched"
