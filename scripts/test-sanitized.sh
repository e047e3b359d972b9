#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer in build-asan (ORVO_ASAN_BUILD_DIR) and runs it.
# Any further arguments go to ctest, e.g. `scripts/test-sanitized.sh -R
# 'Cue|LineList'` for a subset. `scripts/test-sanitized.sh --core` builds and
# runs only the tests of the pure core (line lists and stores, cue parsing,
# conversions) and the fuzz targets replayed over their seeds, as CI does.
set -euo pipefail
source "$(dirname "$0")/sanitizer-env.sh"
jobs=${ORVO_JOBS:-4}
configure_sanitized
targets=()
if [ "${1:-}" = "--core" ]; then
  shift
  fuzz=(cue_line line_list subtitle_load playlist_load str_to_int display_utf8 subrip_read webvtt_read ass_read)
  targets=(--target common_test cue_parser_test subtitle_file_test fuzz_reference_check "${fuzz[@]/#/fuzz_replay_}")
  set -- -R '^(common_test|cue_parser_test|subtitle_file_test|fuzz_.*)$' "$@"
fi
cmake --build "$asan_build" -j"$jobs" "${targets[@]}"
clear_sanitizer_reports
set +e
ctest --test-dir "$asan_build" --output-on-failure -j"$jobs" "$@"
rc=$?
set -e
if sanitizer_reports_found; then
  cat "$asan_build"/sanitizer-logs/report.*
  echo "test-sanitized: sanitizer reports in $asan_build/sanitizer-logs" >&2
  rc=1
fi
exit $rc
