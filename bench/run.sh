#!/usr/bin/env bash
# Installs the peer players and the build dependencies, builds the player and
# the benchmarks, and runs them: the side-by-side playback and start-up table
# first, then the media device and subtitle benchmarks.
#
# Usage: bash bench/run.sh
#   BENCH_BUILD  build folder (default build); BENCH_ROUNDS, BENCH_FROM,
#   BENCH_TO, BENCH_SECONDS, BENCH_ROWS and BENCH_STARTS are passed on to
#   bench/run-players.sh, which makes its H.264 clips into BUILD/bench-clips.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD:-build}
bash scripts/install-deps.sh
bash bench/install-bench-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target orvo orvo_clips bench_first_frame bench_frames_shown bench_device bench_tick bench_subtitles bench_playlist bench_sound_switch
bash bench/run-players.sh "$build/src/orvo" "$build/clips/clip640-20s.avi" "$build/bench/bench_first_frame"
echo
# The engine logs its converters and the broken clips' warnings on stderr.
"$build/bench/bench_device" 2>"$build/bench/bench_device.log"
echo
"$build/bench/bench_tick" 2>"$build/bench/bench_tick.log"
echo
"$build/bench/bench_subtitles"
echo && "$build/bench/bench_playlist"
echo && "$build/bench/bench_sound_switch" 2>"$build/bench/bench_sound_switch.log"
