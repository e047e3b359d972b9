#!/usr/bin/env bash
# The long form of the media library: every row of build/library/rows.tsv
# played as media_library_test does, with an exact seek to every frame of
# each clip whose positions count its frames, on the shared-memory path and
# on the painted one, ROUNDS times (default 3).
#   soak/library.sh [ROUNDS]
# ORVO_BUILD_DIR names the build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ORVO_BUILD_DIR:-build}
rounds=${1:-3}
cmake --build "$build" -j"${ORVO_JOBS:-4}" --target media_library_test orvo_library >/dev/null
rc=0
for ((round = 1; round <= rounds; round++)); do
  for args in "" "-extension MIT-SHM"; do
    echo "round $round${args:+, without shared memory}"
    ORVO_XVFB_ARGS=$args ORVO_LIBRARY_SWEEP=1 QT_QPA_PLATFORM=offscreen \
      "$build/tests/app/media_library_test" --gtest_filter='MediaLibrary.*' \
      | grep -E 'NOTE|FAILED|Failure|: failed|the program' || rc=1
  done
done
exit $rc
