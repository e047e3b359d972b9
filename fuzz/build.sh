#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into BUILD_DIR (default build-fuzz
# at the repository root), compiling the core sources they need directly.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-fuzz}
mkdir -p "$out/obj"
cxx=${CXX_FUZZ:-clang++}
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
common=(-std=c++20 -O1 -g -fno-omit-frame-pointer -Wall -Wextra -I"$root/src" -I"$here")
core=(common/Cp1251.cpp common/Decimal.cpp common/Errors.cpp common/LineList.cpp common/LineStore.cpp
      common/TextFile.cpp Subtitr/CueParser.cpp Subtitr/TimedCues.cpp Subtitr/SubtitleFile.cpp
      Subtitr/BlockReaders.cpp Subtitr/AssReader.cpp)
objs=()
for src in "${core[@]}"; do
  obj="$out/obj/$(echo "$src" | tr / _).o"
  $cxx "${common[@]}" $san -fsanitize=fuzzer-no-link -c "$root/src/$src" -o "$obj"
  objs+=("$obj")
done
for target in cue_line line_list subtitle_load playlist_load str_to_int display_utf8 subrip_read webvtt_read ass_read; do
  $cxx "${common[@]}" $san -fsanitize=fuzzer "$here/$target.cpp" "${objs[@]}" -o "$out/fuzz_$target"
done
echo "fuzzers built in $out"
