#!/usr/bin/env bash
# Big inputs through the real load paths, each in its own process so that
# its peak is its own: a subtitle file and a playlist of MB megabytes
# (default 100) of short lines, and a subtitle file and a playlist of LINES
# lines of LINE_MB megabytes each (default 125 lines of 1 MB). The files are
# made in a temporary folder and removed afterwards.
#   soak/big-inputs.sh [MB] [LINE_MB] [LINES]
# ORVO_BUILD_DIR names the build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ORVO_BUILD_DIR:-build}
mb=${1:-100}
line_mb=${2:-1}
lines=${3:-125}
cmake --build "$build" -j"${ORVO_JOBS:-4}" --target orvo_big_inputs >/dev/null
rc=0
for t in ManyCuesLoadWhole LongPlaylistLoadsWhole SubtitleLinesOfAMegabyteAreCut PlaylistLinesOfAMegabyteAreCut; do
  log=$(mktemp)
  QT_QPA_PLATFORM=xcb bash scripts/with-xvfb.sh "$build/soak/orvo_big_inputs" \
    --mb="$mb" --line-mb="$line_mb" --long-lines="$lines" --gtest_filter="BigInputs.$t" >"$log" 2>&1 || rc=1
  grep -E '^(subtitles|playlist)|FAILED|Failure|Expected|Which is|error' "$log" || cat "$log"
  rm -f "$log"
done
exit $rc
