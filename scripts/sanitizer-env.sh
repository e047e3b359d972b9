# Sourced by the scripts that build and run under AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer: the build folder
# (ORVO_ASAN_BUILD_DIR, default build-asan), its configuration, and the
# options every sanitized process runs with.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
asan_build=${ORVO_ASAN_BUILD_DIR:-$root/build-asan}

# No vptr check: in a child that has run out of file descriptors (a test of
# the failed save does that) it cannot read any object and calls every virtual
# call a bad one, and no suppression reaches it.
configure_sanitized() {
  local flags="-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  cmake -S "$root" -B "$asan_build" -DCMAKE_BUILD_TYPE=Debug -DORVO_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
}

# Leaks are reported for our code only; the suppressions name system libraries.
# Reports of the programs the tests start go to one file a process.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:strict_string_checks=0:log_path=$asan_build/sanitizer-logs/report"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

clear_sanitizer_reports() {
  rm -rf "$asan_build/sanitizer-logs" && mkdir -p "$asan_build/sanitizer-logs"
}

# A report of a program that exited anyway fails the run too.
sanitizer_reports_found() {
  compgen -G "$asan_build/sanitizer-logs/report.*" >/dev/null
}
