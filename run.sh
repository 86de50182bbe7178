#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELTORA_BUILD_TESTS=OFF -DVELTORA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build --target veltora
exec build/app/veltora "$@"
