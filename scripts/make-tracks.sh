#!/usr/bin/env bash
# Encodes the films with tracks of their own into OUTDIR and touches
# OUTDIR/.stamp last:
#   tracks.mkv   a SubRip track flagged default, an ASS track with a title and
#                a language, a DVD picture track "Картинки" (fra) of two
#                boxes (make-vobsub.py), and two sound tracks, 440 Hz
#                "Русский" (rus) and 880 Hz "English" (eng)
#   tracks.mp4   the same cues as a mov_text track, flagged default
#   noflags.mkv  two text tracks and two sound tracks, no track flagged
#   cues/        the cues of the SubRip, ASS and picture tracks as files of
#                their own, under names no film has
# and the bad ones under bad/: 100 subtitle tracks; a title of 10 000
# characters with control characters; a track no decoder reads (TTML in
# MP4); a chained Ogg whose second segment brings another sound track.
#
# Usage: make-tracks.sh OUTDIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
mkdir -p "$1/cues" "$1/bad"
out=$(cd "$1" && pwd)
rm -f "$out/.stamp"

source "$(dirname "$0")/encode.sh"

cat > "$out/cues/first.srt" <<'CUES'
1
00:00:01,000 --> 00:00:02,000
Первая реплика

2
00:00:02,520 --> 00:00:03,480
Вторая & строка
и ещё одна

3
00:00:04,000 --> 00:00:05,000
<i>Третья</i>
CUES

cat > "$out/cues/second.ass" <<'CUES'
[Script Info]
ScriptType: v4.00+

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
Dialogue: 0,0:00:01.20,0:00:02.40,Default,,0,0,0,,Zweite Spur
Dialogue: 0,0:00:03.00,0:00:04.60,Default,,0,0,0,,{\b1}Noch eine{\b0}
CUES

# ffmpeg encodes DVD subtitles only from pictures it has: the packets are ours.
python3 "$(dirname "$0")/make-vobsub.py" "$out/cues/pictures"

# A picture with detail all over, so that anything drawn on it shows.
picture=(-f lavfi -i "testsrc2=s=320x240:r=25:d=20,format=yuv420p")
sound() { echo "sine=f=$1:sample_rate=44100:d=19.9"; }
sounds=(-f lavfi -i "$(sound 440)" -f lavfi -i "$(sound 880)")
soundTags=(-metadata:s:a:0 language=rus -metadata:s:a:0 title=Русский
           -metadata:s:a:1 language=eng -metadata:s:a:1 title=English)
video=(-c:v mpeg4 -q:v 4 -g 25)
# Matroska marks the first track of a kind default unless told to keep the
# dispositions given.
keep=(-default_mode passthrough)

publish() { mv -f "$out/$1.tmp" "$out/$1"; }

ff "${picture[@]}" "${sounds[@]}" -i "$out/cues/first.srt" -i "$out/cues/second.ass" \
   -i "$out/cues/pictures.idx" -map 0 -map 1 -map 2 -map 3 -map 4 -map 5 "${video[@]}" -c:a libvorbis \
   -c:s:0 subrip -c:s:1 copy -c:s:2 copy "${soundTags[@]}" \
   -metadata:s:s:1 language=deu -metadata:s:s:1 title=Deutsch \
   -metadata:s:s:2 language=fra -metadata:s:s:2 title=Картинки \
   -disposition:a:0 default -disposition:a:1 0 -disposition:s:0 default -disposition:s:1 0 \
   -disposition:s:2 0 \
   "${keep[@]}" -f matroska "$out/tracks.mkv.tmp" &
ff "${picture[@]}" -f lavfi -i "$(sound 440)" -i "$out/cues/first.srt" -map 0 -map 1 -map 2 \
   "${video[@]}" -c:a aac -c:s mov_text -disposition:s:0 default -f mp4 "$out/tracks.mp4.tmp" &
ff "${picture[@]}" "${sounds[@]}" -i "$out/cues/first.srt" -i "$out/cues/second.ass" \
   -map 0 -map 1 -map 2 -map 3 -map 4 "${video[@]}" -c:a libvorbis -c:s:0 subrip -c:s:1 copy \
   -disposition:a 0 -disposition:s 0 "${keep[@]}" -f matroska "$out/noflags.mkv.tmp" &
wait
publish tracks.mkv
publish tracks.mp4
publish noflags.mkv

many=()
for i in $(seq 100); do many+=(-map 1); done
ff "${picture[@]}" -i "$out/cues/first.srt" -map 0 "${many[@]}" "${video[@]}" -c:s subrip \
   -f matroska "$out/bad/many.mkv.tmp" &
long=$(printf 'Очень длинное\tназвание\x01\x1b[31m\r\n%.0s' $(seq 400))
ff "${picture[@]}" -i "$out/cues/first.srt" -map 0 -map 1 "${video[@]}" -c:s subrip \
   -metadata:s:s:0 "title=${long:0:10000}" -metadata:s:s:0 "language=x$(printf '\x02')y" \
   -f matroska "$out/bad/longtitle.mkv.tmp" &
ff "${picture[@]}" -i "$out/cues/first.srt" -map 0 -map 1 "${video[@]}" -c:s ttml \
   -disposition:s:0 default -f mp4 "$out/bad/undecodable.mp4.tmp" &
# A short first segment: the next one's tracks come in once it has played.
ff -f lavfi -i "sine=f=440:sample_rate=44100:d=3" -c:a libvorbis -f ogg "$out/bad/part1.ogg" &
ff -f lavfi -i "$(sound 880)" -f lavfi -i "$(sound 660)" -map 0 -map 1 -c:a libvorbis \
   -metadata:s:a:1 title=Вторая -f ogg "$out/bad/part2.ogg" &
wait
publish bad/many.mkv
publish bad/longtitle.mkv
publish bad/undecodable.mp4
cat "$out/bad/part1.ogg" "$out/bad/part2.ogg" > "$out/bad/chained.ogg"
rm -f "$out/bad/part1.ogg" "$out/bad/part2.ogg"

touch "$out/.stamp"
