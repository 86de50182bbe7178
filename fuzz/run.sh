#!/usr/bin/env bash
# Runs one fuzz target on its seed corpus (corpus/NAME/, and the project's own files copied
# into seeds/NAME/ beside the target by the build) and dictionary:
#   fuzz/run.sh BUILD/fuzz/NAME_fuzzer [libFuzzer options]
# e.g. fuzz/run.sh build-fuzz/fuzz/replay_fuzzer -max_total_time=3600
# New inputs (in corpus/) and any crash go to $FUZZ_WORK (default: a fresh temporary folder,
# kept and named at the end); the checked-in corpus is only read.
set -euo pipefail
fuzzer=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
name=$(basename "$fuzzer")
name=${name%_fuzzer}
work=${FUZZ_WORK:-$(mktemp -d "${TMPDIR:-/tmp}/veltora-fuzz-$name-XXXXXX")}
# FUZZ_FRESH=1 starts from the seeds alone (the test suite's short runs).
if [ "${FUZZ_FRESH:-0}" = 1 ]; then
  rm -rf "$work/corpus"
fi
mkdir -p "$work/corpus"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
seeds=("$here/corpus/$name")
built_seeds="$(dirname "$fuzzer")/seeds/$name"
if [ -d "$built_seeds" ]; then
  seeds+=("$built_seeds")
fi
status=0
"$fuzzer" -dict="$here/dict/$name.dict" -artifact_prefix="$work/" -print_final_stats=1 "$@" \
  "$work/corpus" "${seeds[@]}" || status=$?
echo "fuzz/run.sh: new inputs and findings of $name in $work" >&2
exit $status
