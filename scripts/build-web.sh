#!/usr/bin/env bash
# Builds the web page with Debian's Emscripten into the folder $1; the site ends up in
# $1/web/site. Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
# Emscripten's JavaScript optimiser needs Debian's acorn, which node finds only here.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
