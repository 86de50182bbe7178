#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELTORA_BUILD_TESTS=OFF -DVELTORA_BUILD_BENCHMARKS=OFF >/dev/null
# Everything, not just the game, so that `cmake --install build` finds all it installs.
cmake --build build
exec build/app/veltora "$@"
