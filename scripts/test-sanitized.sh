#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer in build-asan and runs it. Any further arguments
# go to ctest, e.g. `scripts/test-sanitized.sh -R 'Cue|LineList'` for a subset.
# `scripts/test-sanitized.sh --core` builds and runs only the tests of the
# pure core (line lists and stores, cue parsing, conversions) and the fuzz
# targets replayed over their seeds, as CI does.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${ORVO_JOBS:-4}
# No vptr check: in a child that has run out of file descriptors (a test of
# the failed save does that) it cannot read any object and calls every virtual
# call a bad one, and no suppression reaches it.
flags="-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORVO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
targets=()
if [ "${1:-}" = "--core" ]; then
  shift
  fuzz=(cue_line line_list subtitle_load playlist_load str_to_int display_utf8)
  targets=(--target common_test cue_parser_test fuzz_reference_check "${fuzz[@]/#/fuzz_replay_}")
  set -- -R '^(common_test|cue_parser_test|fuzz_.*)$' "$@"
fi
cmake --build build-asan -j"$jobs" "${targets[@]}"
# Leaks are reported for our code only; the suppressions name system libraries.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:strict_string_checks=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
# Reports of the programs the tests start go here, one file a process.
export ASAN_OPTIONS="$ASAN_OPTIONS:log_path=$root/build-asan/sanitizer-logs/report"
rm -rf build-asan/sanitizer-logs && mkdir -p build-asan/sanitizer-logs
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
set +e
ctest --test-dir build-asan --output-on-failure -j"$jobs" "$@"
rc=$?
set -e
# A report of a program that exited anyway fails the run too.
if compgen -G "build-asan/sanitizer-logs/report.*" >/dev/null; then
  cat build-asan/sanitizer-logs/report.*
  echo "test-sanitized: sanitizer reports in build-asan/sanitizer-logs" >&2
  rc=1
fi
exit $rc
