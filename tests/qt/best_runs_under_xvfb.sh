#!/usr/bin/env bash
# A newcomer's evening on a virtual X server under a window manager, the keys typed as a player
# types them: three runs played (Return on "ゲームスタート", P, the end-of-run box and "戻る"),
# the game closed; started again, B on the title window opens "記録一覧" over the three runs
# kept (the index it wrote lists them), and Return on the list starts a watcher, whose
# windows say "（再生中）"; the watcher's own close ends it alone. Watched from the command line,
# the game ends the watcher with its final close; a damaged file is refused.
# usage: best_runs_under_xvfb.sh GAME_BINARY REPLAY_BINARY
set -euo pipefail
game=$(realpath "$1")
replay=$(realpath "$2")
data=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$data" "$log"' EXIT

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  export XDG_DATA_HOME=$3
  . "$5"
  fail() { echo "$*" >&2; kill "$game" 2>/dev/null; stop_watchers; kill "$wm"; exit 1; }
  stop_watchers() { for w in $(pgrep -f -- "--watch $3" || true); do kill "$w"; done; }
  start_game() {
    (cd / && exec "$1") 2>>"$2" &
    game=$!
    await Form1 200 || fail "the title window did not show"
  }
  close_game() {
    local title
    title=$(xdotool search --onlyvisible --name "^Form1\$" | head -n1)
    xdotool windowactivate --sync "$title" key --clearmodifiers alt+F4
    for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$game" 2>/dev/null && fail "the game went on after its title window closed"
    wait "$game" || fail "the game ended with status $?"
  }

  start_game "$1" "$2"
  step "Return on the title"
  xdotool key Return
  await frmMain 50 || fail "Return did not press ゲームスタート"
  for run in 1 2 3; do
    step "run $run"
    xdotool key p
    await VELTORA 900 || fail "run $run did not end with its box"
    xdotool key Return
    await frmkiroku 50 || fail "Return on the box did not lead to the record window"
    await "!VELTORA" 50 || fail "the box stayed open"
    xdotool key Return
    await "!frmkiroku" 50 || fail "Return did not press 戻る"
    await frmMain 50 || fail "the race window is not back"
  done
  step "the game closed"
  close_game
  kept=$(ls "$3/veltora/games")
  [ "$(echo "$kept" | wc -l)" -eq 1 ] || fail "not one game kept: $kept"
  runs=$("$4" --runs "$3/veltora/games/$kept")
  [ "$(echo "$runs" | wc -l)" -eq 3 ] || fail "the kept game has not three runs: $runs"

  step "watched to its end, 100 times faster: its final close ends the watcher"
  timeout 60 "$1" --watch "$3/veltora/games/$kept" --speed 100 2>>"$2" ||
    fail "the watcher did not end by itself with status 0"
  printf "game 1.0.0.0 2026-12-26T14:03:07.250+09:00\nwait 1x\n" >"$3/damaged"
  watched=0
  "$1" --watch "$3/damaged" 2>"$3/damaged.err" || watched=$?
  [ "$watched" -eq 1 ] && grep -q "^veltora: cannot watch .*damaged at line 2" "$3/damaged.err" ||
    fail "a damaged file was watched ($watched): $(cat "$3/damaged.err")"

  step "started again, B on the title"
  start_game "$1" "$2"
  title=$(xdotool search --onlyvisible --name "^Form1\$" | head -n1)
  xdotool windowactivate --sync "$title" key b
  await "記録一覧" 100 || fail "B did not open 記録一覧"
  # What the list was made from: the first game, its three runs best first.
  listed=$(grep -c "^R " "$3/veltora/games.index")
  [ "$listed" -eq 3 ] || fail "the list was made from $listed runs"
  step "Return on the list: a watcher"
  list=$(xdotool search --onlyvisible --name "^記録一覧\$" | head -n1)
  xdotool windowactivate --sync "$list" key Return
  await "Form1（再生中）" 200 || fail "no watcher showed the title window"
  watcher=$(pgrep -f -- "--watch $3" | head -n1)
  [ -n "$watcher" ] || fail "no watcher process"
  # Watching is never recorded: still the one game, and a second for this session.
  [ "$(ls "$3/veltora/games" | wc -l)" -eq 2 ] || fail "the watcher kept a game"
  step "the watcher closed: the game plays on"
  xdotool windowactivate --sync "$(xdotool search --onlyvisible --name "^Form1（再生中）\$" | head -n1)" \
    key --clearmodifiers alt+F4
  for _ in $(seq 100); do kill -0 "$watcher" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$watcher" 2>/dev/null && fail "the watcher went on after its window closed"
  kill -0 "$game" 2>/dev/null || fail "closing the watcher ended the game"
  close_game
  kill "$wm"
  wait "$wm" 2>/dev/null
  true
' _ "$game" "$log" "$data" "$replay" "$(dirname "$(realpath "$0")")/desktop_session.sh"

if [ -s "$log" ]; then
  echo "the game wrote to standard error:" >&2
  cat "$log" >&2
  exit 1
fi
echo "three runs kept, listed by B after a restart, and watched"
