#!/usr/bin/env bash
# Builds each test medium of a build alone, in a fresh build tree, pinned to
# one core, and compares it byte for byte with the build's, made on every
# core that build had. So a medium's rule must find what it reads even when
# nothing else has been built (a full build hides a missing dependency by its
# order), and its bytes must not follow the core count (a fixture made
# otherwise passes the tests on one machine and fails them on the next).
#
#   scripts/check-media.sh BUILD_DIR [TARGET...]
#
# BUILD_DIR/media-targets.tsv lists the media: target and folder. Names
# each target that does not build alone, and each file that differs or is on
# one side only; the exit status is 1 if there is one. A file that names the
# folder it lies in is compared with the folder's name put back.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [TARGET...]" >&2; exit 2; }
source=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
say() { echo "check-media: $*"; }
[ -s "$build/media-targets.tsv" ] || { say "no media listed in $build/media-targets.tsv" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orvo-media.XXXXXX")
trap 'rm -rf "$work"' EXIT
fresh=$work/build
# The first core this process may run on.
core=$(taskset -cp $$ | sed -E 's/.*: *([0-9]+).*/\1/')
pinned() { taskset -c "$core" "$@"; }

# The fresh tree reads the same folders for the damaged copies, its own where
# the build's were its own.
inputs=$(sed -n 's/^ORVO_MUTATION_INPUTS:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake -S "$source" -B "$fresh" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DORVO_MUTATION_INPUTS=${inputs//"$build"/"$fresh"}" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; say "configuring a fresh tree failed"; exit 1; }

folder() { # TREE TARGET
  awk -F'\t' -v t="$2" '$1 == t { print $2 }' "$1/media-targets.tsv"
}

listing() { # DIR: its files and folders, one a line, folders with a slash
  (cd "$1" && find . -mindepth 1 \( -type d -printf '%P/\n' \) -o -printf '%P\n' | LC_ALL=C sort)
}

# Names what differs between the build's folder MADE and the fresh one AGAIN.
compare() { # MADE AGAIN
  local made=$1 again=$2 name status=0
  while IFS= read -r name; do
    say "only in the build: $made/$name"
    status=1
  done < <(LC_ALL=C comm -23 <(listing "$made") <(listing "$again"))
  while IFS= read -r name; do
    say "only when built alone on one core: $made/$name"
    status=1
  done < <(LC_ALL=C comm -13 <(listing "$made") <(listing "$again"))
  while IFS= read -r name; do
    [ -f "$made/$name" ] && [ ! -L "$made/$name" ] || continue
    cmp -s "$made/$name" "$again/$name" && continue
    LC_ALL=C sed "s|$again|$made|g" "$again/$name" | cmp -s "$made/$name" - && continue
    say "differs on one core: $made/$name ($(stat -c %s "$made/$name") bytes, $(stat -c %s "$again/$name") on one core)"
    status=1
  done < <(LC_ALL=C comm -12 <(listing "$made") <(listing "$again"))
  return $status
}

failed=0
checked=0
while IFS=$'\t' read -r target made; do
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qxF "$target"; then
    continue
  fi
  [ -f "$made/.stamp" ] || { say "$target: $made is not made: build it first" >&2; exit 2; }
  checked=$((checked + 1))
  # Fresh: none of the media made yet.
  while IFS=$'\t' read -r _ dir; do rm -rf "$dir"; done <"$fresh/media-targets.tsv"
  again=$(folder "$fresh" "$target")
  started=$(date +%s)
  if ! pinned cmake --build "$fresh" --target "$target" >"$work/$target.log" 2>&1 || [ ! -f "$again/.stamp" ]; then
    tail -20 "$work/$target.log"
    say "$target does not build alone in a fresh tree"
    failed=1
    continue
  fi
  if compare "$made" "$again"; then
    say "$target: built alone on core $core in $(($(date +%s) - started)) s, $(listing "$made" | wc -l) files the same"
  else
    failed=1
  fi
done <"$build/media-targets.tsv"
[ "$checked" -gt 0 ] || { say "no such target: $*" >&2; exit 2; }
exit $failed
