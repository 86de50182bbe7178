#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the production sources: vcl/, app/, forms/
# and tools/. Any finding fails. Usage: scripts/tidy.sh [BUILD_DIR] (a configured build tree
# with compile_commands.json; build-test by default). Given the web build (scripts/build-web.sh),
# it checks the sources only that build compiles, vcl/web/ and web/, for Emscripten's target.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
jobs=${JOBS:-$(nproc)}
files="^$PWD/(vcl|app|forms|tools)/.*\.cpp$"
extra=()
if grep -q '^EMSCRIPTEN_SYSROOT_PATH\|Emscripten.cmake' "$build/CMakeCache.txt"; then
  files="^$PWD/(vcl/web|web)/.*\.cpp$"
  # What em++ adds on its own; bugprone-dynamic-static-initializers takes every extern
  # declaration in a header for a dynamic initialisation under this target, so it is left out.
  for arg in --target=wasm32-unknown-emscripten --sysroot=/usr/share/emscripten/cache/sysroot \
             -D__EMSCRIPTEN__ -DEMSCRIPTEN -D_LIBCPP_ABI_VERSION=2 \
             -Xclang -iwithsysroot/include/compat; do
    extra+=("-extra-arg=$arg")
  done
  extra+=(-checks=-bugprone-dynamic-static-initializers)
fi
run-clang-tidy -quiet -p "$build" -j "$jobs" "${extra[@]}" "$files" 2>&1 |
  sed 's/\x1b\[[0-9;]*m//g' >"$build/tidy.log" || status=$?
if [[ ${status:-0} -ne 0 ]] || grep -qE "(warning|error): " "$build/tidy.log"; then
  grep -E -A3 "(warning|error): " "$build/tidy.log" || tail -20 "$build/tidy.log"
  echo "clang-tidy: findings above (full log: $build/tidy.log)" >&2
  exit 1
fi
echo "clang-tidy: nothing to report"
