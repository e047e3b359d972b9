#!/usr/bin/env bash
# fuzz/run.sh [SECONDS] [TARGET...]: builds the fuzzers and runs each for
# SECONDS (default 60) on ORVO_FUZZ_WORKERS processes (default: cores - 2),
# then prints its executions and crashes. The corpus grows in
# build-fuzz/corpus/<target>, each worker's log is build-fuzz/logs/<target>/fuzz-N.log
# and crashing inputs land in build-fuzz/crashes/<target>.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=$root/build-fuzz
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(cue_line line_list subtitle_load playlist_load str_to_int display_utf8)
workers=${ORVO_FUZZ_WORKERS:-$(( $(nproc) > 3 ? $(nproc) - 2 : 1 ))}

bash "$here/install-fuzz-deps.sh" || exit 1
bash "$here/build.sh" "$out" || exit 1

status=0
printf '%-14s %8s %14s %10s %8s %s\n' target seconds executions exec/s crashes corpus
for t in "${targets[@]}"; do
  corpus=$out/corpus/$t
  crashes=$out/crashes/$t
  mkdir -p "$corpus" "$crashes"
  if [ "$t" = str_to_int ]; then
    seeds=("$here/seeds/int"); maxlen=64
  else
    # Just past the longest entry, so the cut of long lines is reached.
    seeds=("$here/seeds/text"); maxlen=4352
  fi
  # Persistent workers, one job each, share the corpus folder as they go.
  logs=$out/logs/$t
  rm -rf "$logs" && mkdir -p "$logs"
  (cd "$logs" && "$out/fuzz_$t" -jobs="$workers" -workers="$workers" -max_total_time="$seconds" \
    -max_len="$maxlen" -artifact_prefix="$crashes/" -print_final_stats=1 \
    "$corpus" "${seeds[@]}" >/dev/null 2>&1)
  execs=$(cat "$logs"/fuzz-*.log | grep -oE 'stat::number_of_executed_units: [0-9]+' |
          awk '{s += $2} END {print s + 0}')
  found=$(find "$crashes" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-14s %8s %14s %10s %8s %s\n' "$t" "$seconds" "$execs" "$(( execs / (seconds > 0 ? seconds : 1) ))" \
    "$found" "$(ls "$corpus" | wc -l) files"
  [ "$found" -eq 0 ] || status=1
done
exit $status
