#!/usr/bin/env bash
# Encodes the library of files people have into OUTDIR: real encodes by the
# system's ffmpeg of the containers and codecs phones, cameras, editors and
# downloads give, each picture carrying its frame number as the test clips
# do (make-clips.sh: ten bars, bar k white when bit k of the number is set).
# OUTDIR/rows.tsv lists them; OUTDIR/.stamp is touched last.
#
# rows.tsv, one row a file, tab-separated, after a header line:
#   name       the file's name in OUTDIR
#   container  as the engine's demuxer names it
#   codec      the picture's (or the sound's, for sound files)
#   display    WIDTHxHEIGHT the picture is shown at (aspect and rotation
#              applied), or - for sound only
#   outcome    plays | refused (one error box)
#   seek       the position an exact seek asks for: a frame, or a
#              millisecond where the file names no frame rate (Ogg)
#   shows      the frame number shown after that seek, or - where the
#              picture is too small to carry the bars
#
# Short, small clips, encoded side by side: the whole library takes seconds.
#
# Usage: make-library.sh OUTDIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
mkdir -p "$1" && out=$(cd "$1" && pwd)
rm -f "$out/.stamp"
work=$(mktemp -d "$out/.work-XXXXXX")
trap 'rm -rf "$work"' EXIT

# As many encoders at once as a build's jobs (ORVO_ENCODE_JOBS, default 4):
# the machine may be shared.
jobs=${ORVO_ENCODE_JOBS:-4}
[ "$jobs" -gt "$(nproc)" ] && jobs=$(nproc)

source "$(dirname "$0")/encode.sh"

# The bars of make-clips.sh at SIZE for FRAMES frames at RATE, as grey.
bars() { # SIZE FRAMES RATE
  local rule="if(mod(floor(N/pow(2\\,floor(X*10/W)))\\,2)\\,235\\,16)"
  echo "color=c=black:s=10x2:r=$3,trim=end_frame=$2,format=gray,geq=lum='$rule',scale=${1/x/:}:flags=neighbor,setsar=1"
}

# Sound beside the picture, a little shorter so the picture sets the length.
tone() { # SECONDS RATE CHANNEL-LAYOUT
  echo "sine=f=440:sample_rate=$2:d=$(awk "BEGIN { print $1 - 0.1 }"),aformat=channel_layouts=$3"
}

# One row: its line in the listing, and the encode, run in the background.
#   row NAME CONTAINER CODEC DISPLAY OUTCOME SEEK SHOWS -- ffmpeg arguments
# where the arguments name the output as OUT. With REMUX set, the encode is
# then copied into a new file with those arguments, as a user's
# "ffmpeg -i in -c copy ARGS out" would.
rows=()
row() {
  local name=$1
  rows+=("$(printf '%s\t%s\t%s\t%s\t%s\t%s\t%s' "$1" "$2" "$3" "$4" "$5" "$6" "$7")")
  shift 8
  local args=()
  for a in "$@"; do args+=("${a//OUT/$work/$name}"); done
  printf '%s\0' "$name" "${REMUX:-}" "${#args[@]}" "${args[@]}" >>"$work/jobs"
}

# A picture row: SIZE, FRAMES at 25 per second unless RATE is set, the
# filters after the bars (VF), the encoder's arguments; no sound unless
# SOUND names its input and encoder arguments.
#   pic NAME CONTAINER CODEC DISPLAY SEEK SHOWS SIZE FRAMES -- ARGS...
pic() {
  local name=$1 container=$2 codec=$3 display=$4 seek=$5 shows=$6 size=$7 frames=$8
  shift 9
  local rate=${RATE:-25} vf=${VF:+,$VF}
  local seconds; seconds=$(awk -v f="$frames" -v r="$rate" 'BEGIN { split(r, q, "/"); print f * (q[2] ? q[2] : 1) / q[1] }')
  local sound=(-an)
  if [ -n "${SOUND:-}" ]; then
    # SOUND: RATE LAYOUT ENCODER-ARGS...
    read -r -a s <<<"$SOUND"
    sound=(-f lavfi -i "$(tone "$seconds" "${s[0]}" "${s[1]}")" "${s[@]:2}")
  fi
  row "$name" "$container" "$codec" "$display" plays "$seek" "$shows" -- \
      -f lavfi -i "$(bars "$size" "$frames" "$rate")$vf" "${sound[@]}" \
      -g 25 -sc_threshold 1000000000 "$@" OUT
}

# A sound file: SECONDS of tone at RATE in LAYOUT.
snd() { # NAME CONTAINER CODEC RATE LAYOUT -- ARGS...
  local name=$1 container=$2 codec=$3 rate=$4 layout=$5
  shift 6
  row "$name" "$container" "$codec" - plays - - -- -f lavfi -i "$(tone 1.1 "$rate" "$layout")" "$@" OUT
}

x264=(-c:v libx264 -preset ultrafast -crf 18)
x265=(-c:v libx265 -preset ultrafast -crf 20 -x265-params "$X265_PARAMS")
aom=(-c:v libaom-av1 -cpu-used 8 -crf 30 -b:v 0 -row-mt 1)
vp9=(-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -crf 20 -b:v 0)
vp8=(-c:v libvpx -deadline realtime -cpu-used 8 -crf 10 -b:v 1M)
aac=(-c:a aac -b:a 96k)

# --- Each container with the codecs found in it ------------------------------
S=320x180
pic avi-mpeg4.avi        avi  mpeg4      320x180 13 13 $S 25 -- -c:v mpeg4 -q:v 3 -pix_fmt yuv420p
pic avi-divx3.avi        avi  msmpeg4v3  320x180 13 13 $S 25 -- -c:v msmpeg4 -q:v 3 -pix_fmt yuv420p
pic avi-h264.avi         avi  h264       320x180 13 13 $S 25 -- "${x264[@]}" -pix_fmt yuv420p
pic avi-mjpeg.avi        avi  mjpeg      320x180 13 13 $S 25 -- -c:v mjpeg -q:v 3 -pix_fmt yuvj422p
SOUND="44100 stereo -c:a libmp3lame -b:a 64k" \
pic avi-xvid-mp3.avi     avi  mpeg4      320x180 13 13 $S 25 -- -c:v libxvid -q:v 3 -pix_fmt yuv420p -avoid_negative_ts disabled
pic avi-huffyuv.avi      avi  huffyuv    320x180 13 13 $S 25 -- -c:v huffyuv -pix_fmt yuv422p
pic avi-ffv1.avi         avi  ffv1       320x180 13 13 $S 25 -- -c:v ffv1 -pix_fmt yuv420p
pic avi-utvideo.avi      avi  utvideo    320x180 13 13 $S 25 -- -c:v utvideo -pix_fmt yuv422p
# DV as camcorders give it: PAL 4:2:0 and NTSC 4:1:1, 4:3.
VF="setsar=16/15" \
pic avi-dv-pal.avi       avi  dvvideo    768x576 13 13 720x576 25 -- -c:v dvvideo -pix_fmt yuv420p
RATE=30000/1001 VF="setsar=8/9" \
pic avi-dv-ntsc.avi      avi  dvvideo    720x540 13 13 720x480 25 -- -c:v dvvideo -pix_fmt yuv411p
pic mpeg-mpeg1.mpg       mpeg mpeg1video 320x180 13 13 $S 25 -- -c:v mpeg1video -q:v 3 -bf 2 -f mpeg
pic mpeg-mpeg2.mpg       mpeg mpeg2video 320x180 13 13 $S 25 -- -c:v mpeg2video -q:v 3 -bf 2 -f vob
SOUND="48000 stereo -c:a ac3 -b:a 192k" VF="setsar=64/45" \
pic mpeg-dvd-16x9.vob    mpeg mpeg2video 1024x576 13 13 720x576 25 -- -c:v mpeg2video -q:v 3 -flags +ildct+ilme -top 1 -f vob
pic ts-mpeg2.ts          mpegts mpeg2video 320x180 13 13 $S 25 -- -c:v mpeg2video -q:v 3 -f mpegts
SOUND="48000 stereo -c:a aac -b:a 96k" \
pic ts-h264-aac.m2ts     mpegts h264     320x180 13 13 $S 25 -- "${x264[@]}" -pix_fmt yuv420p -f mpegts
pic ts-hevc.ts           mpegts hevc     320x180 13 13 $S 25 -- "${x265[@]}" -pix_fmt yuv420p -f mpegts
SOUND="44100 stereo ${aac[*]}" \
pic mp4-h264-aac.mp4     mov  h264       320x180 13 13 $S 25 -- "${x264[@]}" -pix_fmt yuv420p -movflags +faststart
pic mp4-h264-high.mp4    mov  h264       320x180 13 13 $S 25 -- -c:v libx264 -preset medium -profile:v high -bf 3 -crf 20 -pix_fmt yuv420p
pic mp4-hevc.mp4         mov  hevc       320x180 13 13 $S 25 -- "${x265[@]}" -pix_fmt yuv420p -tag:v hvc1
pic mp4-av1.mp4          mov  av1        320x180 13 13 $S 25 -- "${aom[@]}" -pix_fmt yuv420p
pic mp4-mpeg4.mp4        mov  mpeg4      320x180 13 13 $S 25 -- -c:v mpeg4 -q:v 3 -pix_fmt yuv420p
pic mp4-vp9.mp4          mov  vp9        320x180 13 13 $S 25 -- "${vp9[@]}" -pix_fmt yuv420p
SOUND="44100 stereo ${aac[*]}" \
pic mov-h264.mov         mov  h264       320x180 13 13 $S 25 -- "${x264[@]}" -pix_fmt yuv420p -f mov
pic mov-prores422.mov    mov  prores     320x180 13 13 $S 25 -- -c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le -f mov
pic mov-prores4444.mov   mov  prores     320x180 13 13 $S 25 -- -c:v prores_ks -profile:v 4 -pix_fmt yuva444p10le -f mov
pic mov-mjpeg.mov        mov  mjpeg      320x180 13 13 $S 25 -- -c:v mjpeg -q:v 3 -pix_fmt yuvj420p -f mov
SOUND="8000 mono -c:a aac -b:a 12k" \
pic 3gp-h263.3gp         mov  h263       176x144 13 13 176x144 25 -- -c:v h263 -q:v 3 -f 3gp
SOUND="48000 stereo -c:a libvorbis" \
pic mkv-h264.mkv         matroska h264   320x180 13 13 $S 25 -- "${x264[@]}" -pix_fmt yuv420p
pic mkv-hevc10.mkv       matroska hevc   320x180 13 13 $S 25 -- "${x265[@]}" -pix_fmt yuv420p10le
pic mkv-vp9.mkv          matroska vp9    320x180 13 13 $S 25 -- "${vp9[@]}" -pix_fmt yuv420p
pic mkv-av1.mkv          matroska av1    320x180 13 13 $S 25 -- "${aom[@]}" -pix_fmt yuv420p
pic mkv-mpeg2.mkv        matroska mpeg2video 320x180 13 13 $S 25 -- -c:v mpeg2video -q:v 3
pic mkv-theora.mkv       matroska theora 320x180 13 13 $S 25 -- -c:v libtheora -q:v 8
pic mkv-ffv1-10bit.mkv   matroska ffv1   320x180 13 13 $S 25 -- -c:v ffv1 -level 3 -pix_fmt yuv422p10le
SOUND="48000 stereo -c:a libvorbis" \
pic webm-vp8.webm        matroska vp8    320x180 13 13 $S 25 -- "${vp8[@]}" -pix_fmt yuv420p
SOUND="48000 stereo -c:a libopus -b:a 64k" \
pic webm-vp9-opus.webm   matroska vp9    320x180 13 13 $S 25 -- "${vp9[@]}" -pix_fmt yuv420p
pic webm-av1.webm        matroska av1    320x180 13 13 $S 25 -- "${aom[@]}" -pix_fmt yuv420p
SOUND="44100 stereo -c:a wmav2 -b:a 64k" \
pic asf-wmv2.wmv         asf  wmv2       320x180 13 13 $S 25 -- -c:v wmv2 -q:v 3
pic asf-wmv1.wmv         asf  wmv1       320x180 13 13 $S 25 -- -c:v wmv1 -q:v 3
pic asf-msmpeg4.asf      asf  msmpeg4v3  320x180 13 13 $S 25 -- -c:v msmpeg4 -q:v 3 -f asf
SOUND="44100 stereo -c:a libmp3lame -b:a 64k" \
pic flv-flv1.flv         flv  flv1       320x180 13 13 $S 25 -- -c:v flv -q:v 3
SOUND="44100 stereo ${aac[*]}" \
pic flv-h264.flv         flv  h264       320x180 13 13 $S 25 -- "${x264[@]}" -pix_fmt yuv420p
# Ogg names no frame rate for its pictures: positions count milliseconds,
# and 510 ms lies just before frame 13 (520 ms).
SOUND="44100 stereo -c:a libvorbis" \
pic ogg-theora.ogv       ogg  theora     320x180 510 13 $S 25 -- -c:v libtheora -q:v 8

# --- Depth, chroma, range -----------------------------------------------------
pic mp4-h264-10bit.mp4   mov  h264       320x180 13 13 $S 25 -- "${x264[@]}" -pix_fmt yuv420p10le
pic mp4-h264-422-10bit.mp4 mov h264      320x180 13 13 $S 25 -- "${x264[@]}" -pix_fmt yuv422p10le
pic mp4-h264-444.mp4     mov  h264       320x180 13 13 $S 25 -- "${x264[@]}" -pix_fmt yuv444p
pic mp4-hevc-10bit.mp4   mov  hevc       320x180 13 13 $S 25 -- "${x265[@]}" -pix_fmt yuv420p10le -tag:v hvc1
pic mkv-hevc-444-12bit.mkv matroska hevc 320x180 13 13 $S 25 -- "${x265[@]}" -pix_fmt yuv444p12le
pic webm-vp9-444-10bit.webm matroska vp9 320x180 13 13 $S 25 -- "${vp9[@]}" -pix_fmt yuv444p10le
pic mkv-av1-10bit.mkv    matroska av1    320x180 13 13 $S 25 -- "${aom[@]}" -pix_fmt yuv420p10le
# Full range as phones and webcams write it, and RGB pictures.
pic mp4-h264-fullrange.mp4 mov h264      320x180 13 13 $S 25 -- "${x264[@]}" -pix_fmt yuvj420p
pic mkv-h264-rgb.mkv     matroska h264   320x180 13 13 $S 25 -- -c:v libx264rgb -preset ultrafast -crf 0 -pix_fmt bgr24
pic mkv-ffv1-rgb.mkv     matroska ffv1   320x180 13 13 $S 25 -- -c:v ffv1 -pix_fmt bgr0
pic mkv-utvideo-rgba.mkv matroska utvideo 320x180 13 13 $S 25 -- -c:v utvideo -pix_fmt gbrap
pic mkv-ffv1-gray.mkv    matroska ffv1   320x180 13 13 $S 25 -- -c:v ffv1 -pix_fmt gray16le
# Old AVIs of eight-bit palette pictures.
pic avi-raw-pal8.avi     avi  rawvideo   320x180 13 13 $S 25 -- -c:v rawvideo -pix_fmt pal8
# Interlaced: field-coded pictures of HD broadcasts and camcorders.
pic ts-h264-interlaced.ts mpegts h264    720x576 13 13 720x576 25 -- -c:v libx264 -preset ultrafast -crf 18 -flags +ildct+ilme -x264-params tff=1 -pix_fmt yuv420p -f mpegts
pic mpeg-mpeg2-interlaced.mpg mpeg mpeg2video 720x576 13 13 720x576 25 -- -c:v mpeg2video -q:v 3 -flags +ildct+ilme -top 1 -f mpeg

# --- Aspect and rotation ------------------------------------------------------
# Anamorphic pictures: PAL 16:9 and NTSC 4:3 (the engine keeps the height of
# a wide pixel's picture and the width of a tall one's).
VF="setsar=64/45" \
pic mp4-pal-16x9.mp4     mov  h264       1024x576 13 13 720x576 25 -- "${x264[@]}" -pix_fmt yuv420p
VF="setsar=8/9" RATE=30000/1001 \
pic mkv-ntsc-4x3.mkv     matroska mpeg2video 720x540 13 13 720x480 25 -- -c:v mpeg2video -q:v 3
# Phones store the picture as the sensor sees it and name a rotation in the
# container's display matrix, here written by a remux as users make them.
# This ffmpeg turns its "rotate" tag into a matrix that players (its own
# included) turn counter-clockwise for display, so the stored picture is the
# upright one turned the other way. A red square in the upright picture's
# top-left corner, above the bars' reading row, tells which way up and which
# way round it is shown.
mark="format=yuv420p,drawbox=x=0:y=0:w=iw/5:h=ih/8:color=red:t=fill"
for r in 90 180 270; do
  case $r in
  90) turn=transpose=clock ;;
  180) turn=hflip,vflip ;;
  270) turn=transpose=cclock ;;
  esac
  VF=$mark,$turn REMUX="-metadata:s:v:0 rotate=$r" pic "mp4-rotate-$r.mp4" mov h264 360x640 13 13 360x640 25 -- \
      "${x264[@]}" -pix_fmt yuv420p
  VF=$mark,$turn REMUX="-metadata:s:v:0 rotate=$r" pic "mov-rotate-$r.mov" mov hevc 360x640 13 13 360x640 25 -- \
      "${x265[@]}" -pix_fmt yuv420p -tag:v hvc1 -f mov
done
# Deep, above PAL size and turned at once, as a phone's 10-bit HEVC: the cut
# to 8 bits and the turn upright both apply.
VF=$mark,transpose=clock REMUX="-metadata:s:v:0 rotate=90" \
pic mp4-hevc10-720p-rotate-90.mp4 mov hevc 1280x720 13 13 1280x720 25 -- \
    "${x265[@]}" -pix_fmt yuv420p10le -tag:v hvc1

# --- Odd, tiny and very large pictures ----------------------------------------
pic mp4-odd-641x361.mp4  mov  h264       641x361 13 13 641x361 25 -- "${x264[@]}" -pix_fmt yuv444p
pic mkv-odd-17x9.mkv     matroska ffv1   17x9    13 - 17x9 25 -- -c:v ffv1 -pix_fmt yuv444p
pic mp4-tiny-2x2.mp4     mov  h264       2x2     13 - 2x2 25 -- "${x264[@]}" -pix_fmt yuv444p
pic mkv-tall-16x1080.mkv matroska ffv1   16x1080 13 - 16x1080 25 -- -c:v ffv1 -pix_fmt yuv420p
pic mp4-8k-h264.mp4      mov  h264       7680x4320 1 1 7680x4320 2 -- "${x264[@]}" -pix_fmt yuv420p
pic mkv-8k-hevc.mkv      matroska hevc   7680x4320 1 1 7680x4320 2 -- "${x265[@]}" -pix_fmt yuv420p

# --- Frame rates --------------------------------------------------------------
# Variable: frames 5 to 9 dropped, the others keep their times. Positions
# count frames of the rate the container names: MP4 the mean, 20 a second
# here, so position 13 is 0.65 s, where frame 16 of 25 a second stands;
# Matroska the stream's own, 25.
VF="select='not(between(n\\,5\\,9))'" \
pic mp4-vfr.mp4          mov  h264       320x180 13 16 $S 25 -- "${x264[@]}" -pix_fmt yuv420p -fps_mode vfr
VF="select='not(between(n\\,5\\,9))'" \
pic mkv-vfr.mkv          matroska h264   320x180 13 13 $S 25 -- "${x264[@]}" -pix_fmt yuv420p -fps_mode vfr
RATE=60 \
pic mp4-60fps.mp4        mov  h264       320x180 13 13 $S 30 -- "${x264[@]}" -pix_fmt yuv420p -g 60
RATE=24000/1001 \
pic mkv-23.976fps.mkv    matroska h264   320x180 13 13 $S 25 -- "${x264[@]}" -pix_fmt yuv420p

# --- Sound --------------------------------------------------------------------
# Surround beside the picture, in the containers it comes in.
while read -r name container rate layout encoder; do
  SOUND="$rate $layout $encoder" \
  pic "$name" "$container" h264 320x180 13 13 $S 25 -- "${x264[@]}" -pix_fmt yuv420p
done <<'END'
mp4-aac-5.1.mp4   mov      48000 5.1       -c:a aac -b:a 192k
mkv-ac3-5.1.mkv   matroska 48000 5.1(side) -c:a ac3 -b:a 384k
mkv-opus-7.1.mkv  matroska 48000 7.1       -c:a libopus -b:a 256k
mkv-flac-7.1.mkv  matroska 48000 7.1       -c:a flac
mkv-dts-5.1.mkv   matroska 48000 5.1(side) -c:a dca -strict -2
mp4-eac3-5.1.mp4  mov      48000 5.1       -c:a eac3 -b:a 384k
END
snd mp3-mono-8khz.mp3    mp3  mp3        8000  mono   -- -c:a libmp3lame -b:a 16k
snd wav-96khz-24bit.wav  wav  pcm_s24le  96000 stereo -- -c:a pcm_s24le
snd wav-16ch.wav         wav  pcm_s16le  48000 hexadecagonal -- -c:a pcm_s16le
snd wav-float-7.1.wav    wav  pcm_f32le  48000 7.1    -- -c:a pcm_f32le
snd flac-96khz.flac      flac flac       96000 stereo -- -c:a flac
snd aac-adts.aac         aac  aac        48000 stereo -- -c:a aac -b:a 64k -f adts
snd ogg-opus.opus        ogg  opus       48000 stereo -- -c:a libopus -b:a 64k -f ogg
snd m4a-alac.m4a         mov  alac       44100 stereo -- -c:a alac
# A song with its cover: the cover is no picture to show.
row mp3-cover.mp3 mp3 mp3 - plays - - -- -f lavfi -i "$(tone 1.1 44100 stereo)" \
    -f lavfi -i "color=c=red:s=300x300:d=1,format=yuvj420p" -map 0:a -map 1:v -frames:v 1 \
    -c:a libmp3lame -b:a 64k -c:v mjpeg -disposition:v attached_pic -id3v2_version 3 OUT
row m4a-cover.m4a mov aac - plays - - -- -f lavfi -i "$(tone 1.1 44100 stereo)" \
    -f lavfi -i "color=c=red:s=300x300:d=1,format=yuvj420p" -map 0:a -map 1:v -frames:v 1 \
    -c:a aac -b:a 64k -c:v mjpeg -disposition:v attached_pic OUT
row flac-cover.flac flac flac - plays - - -- -f lavfi -i "$(tone 1.1 44100 stereo)" \
    -f lavfi -i "color=c=red:s=300x300:d=1,format=rgb24" -map 0:a -map 1:v -frames:v 1 \
    -c:a flac -c:v png -disposition:v attached_pic OUT

# --- Several tracks, subtitles ------------------------------------------------
# Two pictures: the first is played. Two sound tracks in two languages.
row mkv-two-videos.mkv matroska h264 320x180 plays 13 13 -- \
    -f lavfi -i "$(bars 320x180 25 25)" -f lavfi -i "color=c=red:s=160x90:r=25:d=1" \
    -map 0:v -map 1:v "${x264[@]}" -pix_fmt yuv420p -g 25 OUT
row mkv-two-sounds.mkv matroska h264 320x180 plays 13 13 -- \
    -f lavfi -i "$(bars 320x180 25 25)" -f lavfi -i "$(tone 1 48000 stereo)" -f lavfi -i "$(tone 1 44100 mono)" \
    -map 0:v -map 1:a -map 2:a "${x264[@]}" -pix_fmt yuv420p -g 25 -c:a libvorbis \
    -metadata:s:a:0 language=rus -metadata:s:a:1 language=eng OUT
printf '1\n00:00:00,000 --> 00:00:00,900\nНе на картинке\n' >"$work/subtitle.srt"
row mkv-subtitle.mkv matroska h264 320x180 plays 13 13 -- \
    -f lavfi -i "$(bars 320x180 25 25)" -i "$work/subtitle.srt" \
    -map 0:v -map 1:s "${x264[@]}" -pix_fmt yuv420p -g 25 -c:s ass OUT
row mp4-subtitle.mp4 mov h264 320x180 plays 13 13 -- \
    -f lavfi -i "$(bars 320x180 25 25)" -i "$work/subtitle.srt" \
    -map 0:v -map 1:s "${x264[@]}" -pix_fmt yuv420p -g 25 -c:s mov_text OUT

# --- Files other players' users reported --------------------------------------
# Vertical video as a screen recorder writes it: stored upright, no rotation.
pic mp4-portrait-9x16.mp4 mov h264       360x640 13 13 360x640 25 -- "${x264[@]}" -pix_fmt yuv420p
# Lossless 4:4:4 full-range desktop capture with eight channels of PCM.
SOUND="48000 7.1 -c:a pcm_s16le" \
pic avi-utvideo-444-8ch.avi avi utvideo  320x180 13 13 $S 25 -- -c:v utvideo -pix_fmt yuv444p -color_range pc
# Interlaced ProRes from a telecine with sixteen channels of sound.
SOUND="48000 hexadecagonal -c:a pcm_s24le" \
pic mov-prores-1080i-16ch.mov mov prores 1920x1080 13 13 1920x1080 25 -- -c:v prores_ks -profile:v 0 -flags +ildct -pix_fmt yuv422p10le -f mov
# 8K VP9 as a video site serves it.
pic webm-vp9-8k.webm     matroska vp9    7680x4320 1 1 7680x4320 2 -- "${vp9[@]}" -pix_fmt yuv420p
# Ogg Vorbis of more than six channels.
snd ogg-vorbis-7.1.ogg   ogg  vorbis     48000 7.1    -- -c:a libvorbis

# --- Files of kinds the player does not claim: one box each ------------------
refused() { # NAME CONTAINER CODEC -- ARGS...
  local name=$1 container=$2 codec=$3
  shift 4
  row "$name" "$container" "$codec" - refused - - -- -f lavfi -i "$(bars 320x180 25 25)" "$@" OUT
}
refused dv-raw.dv        dv        dvvideo -- -vf scale=720:576 -c:v dvvideo -pix_fmt yuv420p -f dv
refused h264-raw.h264    h264      h264    -- "${x264[@]}" -pix_fmt yuv420p -f h264
refused mxf-mpeg2.mxf    mxf       mpeg2video -- -c:v mpeg2video -q:v 3 -f mxf
refused nut-ffv1.nut     nut       ffv1    -- -c:v ffv1 -f nut
refused y4m-raw.y4m      yuv4mpegpipe rawvideo -- -pix_fmt yuv420p -f yuv4mpegpipe
refused gif-anim.gif     gif       gif     -- -f gif
refused ivf-vp9.ivf      ivf       vp9     -- "${vp9[@]}" -f ivf

# --- Encode ------------------------------------------------------------------
encode() { # NAME REMUX COUNT ARGS...
  local name=$1 remux=$2; shift 3
  local step=("$@")
  if [ -n "$remux" ]; then
    # shellcheck disable=SC2206 # the remux arguments are words
    local copy=(-i "$work/flat-$name" -c copy $remux "$work/$name")
    step=("${step[@]/#$work\/$name/$work/flat-$name}")
  fi
  if ! ff "${step[@]}" 2>"$work/$name.log" || { [ -n "$remux" ] && ! ff "${copy[@]}" 2>>"$work/$name.log"; }; then
    echo "make-library: $name failed:" >&2
    cat "$work/$name.log" >&2
    return 1
  fi
  mv -f "$work/$name" "$out/$name"
}
export -f encode ff
export work out
# Jobs read NAME, COUNT, then COUNT arguments from the list.
run_jobs() {
  local pids=() failed=0
  while IFS= read -r -d '' name && IFS= read -r -d '' remux && IFS= read -r -d '' count; do
    local args=()
    for ((i = 0; i < count; i++)); do IFS= read -r -d '' a; args+=("$a"); done
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
    encode "$name" "$remux" "$count" "${args[@]}" &
  done <"$work/jobs"
  while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
  return $failed
}
run_jobs

{
  printf 'name\tcontainer\tcodec\tdisplay\toutcome\tseek\tshows\n'
  printf '%s\n' "${rows[@]}"
} >"$out/.tmp-rows.tsv"
mv -f "$out/.tmp-rows.tsv" "$out/rows.tsv"
touch "$out/.stamp"
