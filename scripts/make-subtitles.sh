#!/usr/bin/env bash
# Makes the subtitle fixtures of the pixel test: three cues for the 25 frames
# a second clips as MicroDVD, and the same written by ffmpeg as SubRip, ASS
# and WebVTT, the way people's files are made; touches OUTDIR/.stamp last.
# Usage: make-subtitles.sh OUTDIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)
here=$(dirname "$0")
rm -f "$out/.stamp"

source "$here/encode.sh"
# 1 to 4.48 s on two lines, 5 to 8 s, 9 to 12 s in italic.
printf '{25}{112}Первая|строка\r\n{125}{200}Вторая\r\n{225}{300}{y:i}Третья\r\n' >"$out/cues.sub"
for format in srt:srt ass:ass vtt:webvtt; do
  ff -subfps 25 -i "$out/cues.sub" -f "${format#*:}" "$out/.cues.${format%%:*}"
  mv -f "$out/.cues.${format%%:*}" "$out/cues.${format%%:*}"
done
touch "$out/.stamp"
