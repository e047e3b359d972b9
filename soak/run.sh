#!/usr/bin/env bash
# The soak: CYCLES (default 1000) cycles of open, play, seek, pause, play on,
# full screen on and back, and stop over the test clips with subtitles on,
# under a private Xvfb. Fails on a step not reached, an error box, or RSS
# growth of 5 MB or more between the warm-up sample (cycle 50) and the end.
#   soak/run.sh [--desktop] [CYCLES] [more flags for orvo_soak]
# --desktop: as on a desktop, under openbox with the sound on, played to a
# private PulseAudio (scripts/with-pulse.sh) that must list the stream.
# ORVO_BUILD_DIR names the build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ORVO_BUILD_DIR:-build}
desktop=false
if [ "${1:-}" = "--desktop" ]; then
  desktop=true
  shift
fi
cycles=${1:-1000}
shift || true
cmake --build "$build" -j"${ORVO_JOBS:-4}" --target orvo_soak orvo_clips >/dev/null
warmup=50
[ "$cycles" -lt 100 ] && warmup=$((cycles / 2 > 0 ? cycles / 2 : 1))
run=(bash scripts/with-xvfb.sh "$build/soak/orvo_soak" --cycles="$cycles" --warmup="$warmup" "$@")
export QT_QPA_PLATFORM=xcb
if $desktop; then
  ORVO_WM=openbox exec bash scripts/with-pulse.sh "${run[@]}" --sound
fi
exec "${run[@]}"
