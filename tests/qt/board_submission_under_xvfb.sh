#!/usr/bin/env bash
# The game submitting to a real board on a virtual X server, the keys typed as a player types
# them: with the board in board.conf and the name on the command line, two runs are played,
# "記録一覧" says where the games go, and once the game is closed the ranks come back on
# standard error, the board lists both runs under the name, at the distances the replay of the
# kept game proves; watching it sends nothing. Then the same game against a board that is down
# and against one that answers garbage: the game ends as ever, with one line that says so.
# usage: board_submission_under_xvfb.sh GAME_BINARY BOARD_BINARY REPLAY_BINARY
set -euo pipefail
game=$(realpath "$1")
board=$(realpath "$2")
replay=$(realpath "$3")
# shellcheck source=tests/qt/xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
start_session

export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
games="$XDG_DATA_HOME/veltora/games"
mkdir -p "$XDG_CONFIG_HOME/veltora"
board_pid=
garbage_pid=
trap '[ -n "$board_pid" ] && kill "$board_pid" 2>/dev/null
      [ -n "$garbage_pid" ] && kill "$garbage_pid" 2>/dev/null; stop_session' EXIT
# The only game kept since the folder was emptied, its runs as the replay proves them.
proved_runs() {
  local kept
  kept=$(ls "$games")
  [ "$(echo "$kept" | wc -l)" -eq 1 ] || fail "not one game kept: $kept"
  "$replay" --runs "$games/$kept"
}
get() {
  python3 -c 'import sys, urllib.request
print(urllib.request.urlopen(sys.argv[1], timeout=10).read().decode())' "$1"
}

step "a board on 127.0.0.1, SQLite in the session's folder"
"$board" --db "$work/board.sqlite" --listen 127.0.0.1:0 --workers 1 --rate 0 \
  >"$work/board.out" 2>"$work/board.err" &
board_pid=$!
for _ in $(seq 100); do grep -q 'listening on' "$work/board.out" && break; sleep 0.1; done
port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/board.out")
[ -n "$port" ] || fail "the board did not start: $(cat "$work/board.err")"
url="http://127.0.0.1:$port"
printf '# the leaderboard\nboard = %s\n' "$url" >"$XDG_CONFIG_HOME/veltora/board.conf"

step "two runs, the best runs saying where they go"
: >"$work/err"
start_game --name "星 ann"
play_runs 2
key_on "$title" b
list=$(window_named "記録一覧（送信先 $url、星 ann）") ||
  fail "記録一覧 does not name the board and the name"
key_on "$list" --clearmodifiers alt+F4
vanished "記録一覧.*" || fail "記録一覧 did not close"
step "closed: the game sent and ranked"
close_game
proved=$(proved_runs)
[ "$(echo "$proved" | wc -l)" -eq 2 ] || fail "the kept game has not two runs: $proved"
grep -qx "veltora: the board at $url ranked the game as entry 1 ($url/games/1)" "$work/err" ||
  fail "the game did not say the board ranked it: $(cat "$work/err")"
best=$(get "$url/best")
echo "$proved" | while read -r number distance _; do
  grep -qx "veltora: run $number: $distance m, rank [12]" "$work/err" ||
    fail "run $number ($distance m) was not said ranked: $(cat "$work/err")"
  python3 -c 'import json, sys
best = json.loads(sys.argv[1])
assert any(r["name"] == "星 ann" and r["distance"] == int(sys.argv[2]) and r["id"] == 1
           for r in best), best' "$best" "$distance" || fail "the board does not list run $number"
done
[ "$(wc -l <"$work/err")" -eq 3 ] || fail "the game said more than its ranks: $(cat "$work/err")"

step "watching a kept game sends nothing, with the board in board.conf all the same"
timeout 60 "$game" --watch "$games/$(ls "$games")" --speed 100 2>"$work/watch.err" ||
  fail "the watcher did not end with status 0: $(cat "$work/watch.err")"
[ ! -s "$work/watch.err" ] || fail "the watcher said: $(cat "$work/watch.err")"
[ "$(get "$url/best")" = "$best" ] || fail "watching changed the board's table"

step "a board that is down: one line, the game ends as ever"
kill "$board_pid"
wait "$board_pid" || fail "the board ended badly: $(cat "$work/board.err")"
board_pid=
rm -f "$games"/*
: >"$work/err"
start_game --name "星 ann"
play_runs 1
close_game
[ "$(wc -l <"$work/err")" -eq 1 ] &&
  grep -q "^veltora: the game was not ranked: cannot reach the board at $url: " "$work/err" ||
  fail "a board that is down was not said once: $(cat "$work/err")"

step "a board that answers garbage: one line"
python3 -c 'import http.server, sys
class Garbage(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers["Content-Length"]))
        self.send_response(201)
        self.send_header("Content-Length", "9")
        self.end_headers()
        self.wfile.write(b"\x00garbage!")
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Garbage)
print(server.server_port, flush=True)
server.serve_forever()' >"$work/garbage.port" &
garbage_pid=$!
for _ in $(seq 100); do [ -s "$work/garbage.port" ] && break; sleep 0.1; done
url="http://127.0.0.1:$(cat "$work/garbage.port")"
printf 'board = %s\n' "$url" >"$XDG_CONFIG_HOME/veltora/board.conf"
rm -f "$games"/*
: >"$work/err"
start_game --name "星 ann"
play_runs 1
close_game
said="veltora: the game was not ranked: the board at $url answered something"
[ "$(cat "$work/err")" = "$said that is not a board's answer" ] ||
  fail "garbage was not said once: $(cat "$work/err")"
echo "two runs ranked by a real board; a board down and one answering garbage said once each"
