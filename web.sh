#!/usr/bin/env bash
# Builds the web page into build-web/ and serves it on the loopback address:
#   ./web.sh [--board] [PORT]     (default 8000), then open http://127.0.0.1:PORT/
# --board also builds and starts a veltora-board on a free loopback port (its SQLite in
# build-web/board/); open http://127.0.0.1:PORT/?board and the page offers to send each
# finished game to it.
set -euo pipefail
cd "$(dirname "$0")"

board=
if [ "${1:-}" = --board ]; then
  board=1
  shift
fi
scripts/install-deps.sh
scripts/build-web.sh build-web >/dev/null
port=${1:-8000}
if [ -z "$board" ]; then
  exec /usr/bin/python3 web/serve.py build-web/web/site "$port"
fi

# The board is a native program: built apart from the page's Emscripten build.
native=build-web/board-native
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTORA_BUILD_QT=OFF \
  -DVELTORA_BUILD_TESTS=OFF -DVELTORA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$native" --target veltora-board -j "$(nproc)" >/dev/null
mkdir -p build-web/board
coproc BOARD { exec "$native/tools/board/veltora-board" --db build-web/board/board.sqlite \
  --listen 127.0.0.1:0; }
board_pid=$BOARD_PID
serve_pid=
trap 'kill $serve_pid "$board_pid" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
# It says "veltora-board: listening on 127.0.0.1:PORT" once it listens.
address=
while read -r -u "${BOARD[0]}" line; do
  if [[ $line =~ listening\ on\ (127\.0\.0\.1:[0-9]+) ]]; then
    address=${BASH_REMATCH[1]}
    break
  fi
done
if [ -z "$address" ]; then
  echo "web.sh: the board did not start" >&2
  exit 1
fi
/usr/bin/python3 web/serve.py build-web/web/site "$port" --board "$address" &
serve_pid=$!
wait "$serve_pid"
