#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the production sources: vcl/, app/, forms/
# and tools/. Any finding fails. Usage: scripts/tidy.sh [BUILD_DIR] (a configured build tree
# with compile_commands.json; build-test by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
jobs=${JOBS:-$(nproc)}
run-clang-tidy -quiet -p "$build" -j "$jobs" "^$PWD/(vcl|app|forms|tools)/.*\.cpp$" 2>&1 |
  sed 's/\x1b\[[0-9;]*m//g' >"$build/tidy.log" || status=$?
if [[ ${status:-0} -ne 0 ]] || grep -qE "(warning|error): " "$build/tidy.log"; then
  grep -E -A3 "(warning|error): " "$build/tidy.log" || tail -20 "$build/tidy.log"
  echo "clang-tidy: findings above (full log: $build/tidy.log)" >&2
  exit 1
fi
echo "clang-tidy: nothing to report"
