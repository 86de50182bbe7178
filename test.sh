#!/usr/bin/env bash
# Installs what is missing, checks that every C++ file is as clang-format writes it (a second's
# work, before any build), builds and runs every test: once as released with g++ (then
# clang-tidy on the production code: any finding fails), once with clang, once more built with
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails the run), then the fuzz
# targets built with clang, each for a short fixed number of runs on its seed corpus
# (fuzz/README.md), then builds the Debian package and tries it, and last the web page in
# headless Chromium. Every build treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
jobs=$(nproc)

echo "== clang-format"
scripts/check-format.sh

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== tests"
run_suite build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DVELTORA_WERROR=ON

echo "== clang-tidy on the production code"
scripts/tidy.sh build-test

echo "== tests built with clang"
run_suite build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVELTORA_WERROR=ON

echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTORA_SANITIZE=ON -DVELTORA_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_COMPILER=g++ -DVELTORA_WERROR=ON

echo "== fuzz targets, a short run each"
run_suite build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVELTORA_WERROR=ON -DVELTORA_FUZZ=ON -DVELTORA_BUILD_QT=OFF -DVELTORA_BUILD_TESTS=OFF \
  -DVELTORA_BUILD_BENCHMARKS=OFF

echo "== the Debian package"
scripts/test-package.sh

echo "== the web page in headless Chromium"
scripts/build-web.sh build-web -DVELTORA_WERROR=ON
scripts/tidy.sh build-web
# The page as installed: one folder, as a static host gets it.
rm -rf build-web/installed
cmake --install build-web --prefix "$PWD/build-web/installed" >/dev/null
/usr/bin/python3 tests/web/page_test.py --site build-web/installed \
  --replay build-test/tools/replay/veltora-replay --scripts tests/forms/scripts tests/replay/scripts
/usr/bin/python3 tests/web/site_test.py
# The page with a real board behind serve.py (./web.sh --board), and with one that is down.
/usr/bin/python3 tests/web/page_board_test.py --site build-web/installed \
  --board-program build-test/tools/board/veltora-board
# Lighthouse, pinned, comes from npm into build-web/lighthouse the first time.
/usr/bin/python3 tests/web/lighthouse_test.py --site build-web/installed \
  --lighthouse build-web/lighthouse
