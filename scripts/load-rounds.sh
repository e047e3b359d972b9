#!/usr/bin/env bash
# The bad-media suite and the command-line bad inputs (bad_media_test), ROUNDS
# times (default 20) with every core kept busy by a busy loop each, started
# here and ended when the script ends, however it ends.
#   scripts/load-rounds.sh [ROUNDS] [--sanitized]
# --sanitized runs the sanitizer build (scripts/sanitizer-env.sh; any report
# fails its round). ORVO_BUILD_DIR names the normal build (default build).
# Each round's output is kept in BUILD/load-rounds/; the summary names each
# failed round and its failed cases. Exits 1 if any round failed.
set -uo pipefail
cd "$(dirname "$0")/.."
rounds=20
sanitized=false
for arg in "$@"; do
  case "$arg" in
    --sanitized) sanitized=true ;;
    *[!0-9]* | "") echo "usage: $0 [ROUNDS] [--sanitized]" >&2; exit 2 ;;
    *) rounds=$arg ;;
  esac
done

if $sanitized; then
  source scripts/sanitizer-env.sh
  build=$asan_build
  configure_sanitized >/dev/null || exit 1
else
  build=${ORVO_BUILD_DIR:-build}
  cmake -S . -B "$build" >/dev/null || exit 1
fi
# The suite and what its fixture installs, built before the load starts.
cmake --build "$build" -j"${ORVO_JOBS:-4}" --target bad_media_test orvo orvo_icons orvo_clips >/dev/null || exit 1

burners=()
stop_burners() {
  [ ${#burners[@]} -gt 0 ] && kill "${burners[@]}" 2>/dev/null
  wait "${burners[@]}" 2>/dev/null
  burners=()
}
trap stop_burners EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$(nproc)"); do
  sh -c 'while :; do :; done' &
  burners+=($!)
done

logs=$build/load-rounds
rm -rf "$logs" && mkdir -p "$logs"
echo "load-rounds: $rounds rounds on $(nproc) cores, each busy; $($sanitized && echo sanitized || echo normal) build $build"
failed=0
for round in $(seq "$rounds"); do
  log=$logs/round-$round.log
  $sanitized && clear_sanitizer_reports
  start=$(date +%s)
  ctest --test-dir "$build" -R '^bad_media_test$' --output-on-failure >"$log" 2>&1
  rc=$?
  if $sanitized && sanitizer_reports_found; then
    cat "$asan_build"/sanitizer-logs/report.* >>"$log"
    mkdir -p "$logs/reports-$round" && cp "$asan_build"/sanitizer-logs/report.* "$logs/reports-$round/"
    rc=1
  fi
  seconds=$(($(date +%s) - start))
  if [ $rc -eq 0 ]; then
    echo "round $round: passed, ${seconds} s"
  else
    failed=$((failed + 1))
    cases=$(grep -E '^\[  FAILED  \] [A-Za-z]' "$log" | grep -v ' listed below' | sed 's/^\[  FAILED  \] //; s/ (.*//' | sort -u | tr '\n' ' ')
    echo "round $round: FAILED, ${seconds} s: ${cases:-see $log}"
  fi
done
echo "load-rounds: $((rounds - failed)) of $rounds rounds passed; logs in $logs"
[ $failed -eq 0 ]
