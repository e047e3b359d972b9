#!/usr/bin/env bash
# Makes the demo a newcomer sees first: a 20 s clip with sound and a Russian
# subtitle file for it (frame numbers at 25 frames per second), and touches
# OUTDIR/.stamp last. A demo already made by this script as it stands is kept.
# Usage: make-demo.sh OUTDIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)
here=$(dirname "$0")
stamp=$out/.stamp
[ "$stamp" -nt "$0" ] && [ "$stamp" -nt "$here/encode.sh" ] && exit 0
rm -f "$stamp"

source "$here/encode.sh"
ff -f lavfi -i "testsrc2=s=640x360:r=25:d=20" \
  -f lavfi -i "sine=f=330:beep_factor=4:sample_rate=44100:d=20" \
  -c:v mpeg4 -q:v 3 -g 25 -c:a libmp3lame -b:a 96k -avoid_negative_ts disabled \
  -f avi "$out/.demo.avi"
mv -f "$out/.demo.avi" "$out/demo.avi"

cat >"$out/.demo.sub" <<'SUB'
{25}{110}Добро пожаловать в Orvo Player!
{125}{220}Правый щелчок по любому окну|открывает меню команд.
{235}{330}Щелчок по картинке — пауза,|ещё один — дальше.
{345}{420}F11 — во весь экран.
{435}{495}Субтитры загружаются|через меню «Субтитры → Установка».
SUB
mv -f "$out/.demo.sub" "$out/demo.sub"
touch "$stamp"
