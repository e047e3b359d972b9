#!/usr/bin/env bash
# The long form of the damaged-copies test: for each SEED (default 1 2 3 4
# 5), PER_INPUT damaged copies of every encode under INPUTS, all of them
# played by the real windows (tests/app/MutatedMediaTest.cpp), under a
# private Xvfb of their own, one seed beside the other.
#   soak/mutations.sh [--inputs DIR] [--per-input K] [--painted] [--jobs N] [SEED...]
# --inputs: the folders of encodes, blank-separated (default the build's clips
#   and media library, or ORVO_MUTATION_INPUTS);
# --painted: a server without shared memory, so frames take the painted path;
# --jobs: seeds run at once (default 2).
#
# A copy that ends the process (a crash, an engine's abort, the watchdog's
# end of a hang) is reported with its manifest row and the last lines the
# process wrote, and the run goes on from the next copy. The copies stay in
# BUILD/mutations-soak/seed-N/, the logs beside them; the run fails when any
# copy failed. ORVO_BUILD_DIR names the build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${ORVO_BUILD_DIR:-build}" && pwd)
inputs=${ORVO_MUTATION_INPUTS:-"$build/clips $build/library"}
per_input=8
jobs=2
xvfb_args=""
seeds=()
while [ $# -gt 0 ]; do
  case "$1" in
    --inputs) inputs=$2; shift 2 ;;
    --per-input) per_input=$2; shift 2 ;;
    --painted) xvfb_args="-extension MIT-SHM"; shift ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) seeds+=("$1"); shift ;;
  esac
done
[ ${#seeds[@]} -gt 0 ] || seeds=(1 2 3 4 5)
cmake --build "$build" -j"${ORVO_JOBS:-4}" --target mutated_media_test orvo_clips orvo_library >/dev/null
test_binary=$build/tests/app/mutated_media_test

# One seed: its copies, then rounds of the test until every row was played.
run_seed() {
  local seed=$1 dir=$build/mutations-soak/seed-$1 from=0 round=0 rc log last
  python3 scripts/make-mutations.py --seed "$seed" --per-input "$per_input" "$dir" $inputs >/dev/null
  local rows; rows=$(($(wc -l <"$dir/manifest.tsv") - 1))
  : >"$dir/faults.txt"
  while [ "$from" -lt "$rows" ]; do
    round=$((round + 1))
    log=$dir/round-$round.log
    rc=0
    QT_QPA_PLATFORM=xcb ORVO_XVFB_ARGS="$xvfb_args" ORVO_MUTATIONS_DIR="$dir" ORVO_MUTATIONS_FROM="$from" \
      ORVO_MUTATIONS_SAMPLE=0 bash scripts/with-xvfb.sh "$test_binary" >"$log" 2>&1 || rc=$?
    if grep -q '^\[  \(PASSED\|FAILED\)  \]' "$log"; then
      # Played to the end: failed checks are in the log.
      [ "$rc" -eq 0 ] || grep -B2 -A6 'Failure' "$log" >>"$dir/faults.txt" || true
      break
    fi
    last=$(grep -o '^\[ COPY     \] row [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
    if [ -z "$last" ]; then
      echo "seed $seed: the test ended before its first copy (exit $rc), see $log" >>"$dir/faults.txt"
      break
    fi
    {
      echo "seed $seed row $last ended the process (exit $rc):"
      sed -n "$((last + 2))p" "$dir/manifest.tsv"
      grep -v '^\[ COPY' "$log" | tail -5
      echo
    } >>"$dir/faults.txt"
    from=$((last + 1))
  done
  echo "seed $seed: $rows copies, $round round(s)"
}

pids=()
for seed in "${seeds[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run_seed "$seed" &
  pids+=($!)
done
rc=0
for pid in "${pids[@]}"; do wait "$pid" || rc=1; done
for seed in "${seeds[@]}"; do
  faults=$build/mutations-soak/seed-$seed/faults.txt
  if [ -s "$faults" ]; then
    rc=1
    cat "$faults"
  fi
done
[ "$rc" -eq 0 ] && echo "mutations soak: no faults"
exit $rc
