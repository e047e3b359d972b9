#!/usr/bin/env bash
# Encodes the test clips into OUTDIR and touches OUTDIR/.stamp last.
#
# Every frame carries its own number: frame n shows 10 vertical bars, bar k
# (leftmost 0) white when bit k of n is set; read at mid-height at
# x = (2k+1)*W/20, grey above 128 means 1.
#
# Idempotent: each output is written under a temporary name and moved into
# place, and the stamp goes last. To add a clip, add one line to the list of
# playable clips below.
#
# Usage: make-clips.sh OUTDIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
rm -f "$out/.stamp"

FPS=25

source "$(dirname "$0")/encode.sh"

# The bars are drawn one pixel each and scaled up without filtering: the same
# picture as evaluating the rule on every pixel, in a fraction of the time.
bars() { # SIZE SECONDS
  local rule="if(mod(floor(N/pow(2\\,floor(X*10/W)))\\,2)\\,235\\,16)"
  echo "color=c=black:s=10x2:r=$FPS:d=$2,format=gray,geq=lum='$rule',scale=${1/x/:}:flags=neighbor,setsar=1,format=yuv420p"
}

# The tone ends a little before the picture, so the file's duration is the
# picture's and the estimated frame count is exact.
tone() { # SECONDS
  echo "sine=f=440:sample_rate=44100:d=$(awk "BEGIN { print $1 - 0.1 }")"
}

# A keyframe every second and no scene-cut keyframes: a seek must decode from
# an earlier keyframe, or seek tests would prove nothing.
GOP=(-g $FPS -sc_threshold 1000000000)

publish() { mv -f "$out/.tmp-$1" "$out/$1"; }

avi() { # NAME SIZE SECONDS AUDIO(mp3|none)
  local audio=(-an)
  [ "$4" = mp3 ] && audio=(-f lavfi -i "$(tone "$3")" -c:a libmp3lame -b:a 64k)
  # Without -avoid_negative_ts disabled the mp3 encoder delay shifts the
  # picture and it starts with a hole.
  ff -f lavfi -i "$(bars "$2" "$3")" "${audio[@]}" \
     -c:v mpeg4 "${GOP[@]}" -q:v 4 -avoid_negative_ts disabled -f avi "$out/.tmp-$1"
  publish "$1"
}

mpg() { # NAME SIZE SECONDS
  # The program stream's duration comes from the last time stamp in the file,
  # and a packet carries the time stamp of the first frame starting in it
  # only. The file ends on a closed GOP with a keyframe, and packets smaller
  # than the frames give nearly every frame a time stamp of its own: then the
  # last one is the last frame's and the length is exact, while B-frames
  # remain everywhere else. Since that rests on how the frames fall into
  # packets, the length is checked. The sound starts one frame late so that
  # position 0 is the first picture.
  local last; last=$(awk "BEGIN { print $3 - 1 / $FPS }")
  ff -f lavfi -i "$(bars "$2" "$3")" -itsoffset 0.04 -f lavfi -i "$(tone "$3")" \
     -c:v mpeg1video -bf 2 "${GOP[@]}" -flags +cgop -force_key_frames "$last" -q:v 4 \
     -c:a mp2 -b:a 128k -packetsize 128 -f mpeg "$out/.tmp-$1"
  local length; length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out/.tmp-$1")
  if ! awk -v got="$length" -v want="$3" 'BEGIN { exit !(got == want) }'; then
    echo "make-clips: $1 lasts $length s, not $3 s" >&2
    return 1
  fi
  publish "$1"
}

mp3() { # NAME SECONDS
  ff -f lavfi -i "sine=f=440:sample_rate=44100:d=$2" -c:a libmp3lame -b:a 64k -f mp3 "$out/.tmp-$1"
  publish "$1"
}

put() { # NAME < content
  cat >"$out/.tmp-$1"
  publish "$1"
}

# Playable clips, encoded side by side.
pids=()
avi clip320.avi    320x240 4  mp3  & pids+=($!)
mpg clip320.mpg    320x240 4       & pids+=($!)
avi video-only.avi 320x240 4  none & pids+=($!)
avi clip640.avi    640x480 10 mp3  & pids+=($!)
avi clip640-20s.avi 640x480 20 none & pids+=($!)
# Long enough for a play, a pause and a resume on a busy host.
avi clip320-20s.avi 320x240 20 none & pids+=($!)
# Upright: black margins beside the full-screen picture on any wide screen.
avi clip480x640-20s.avi 480x640 20 none & pids+=($!)
# Wider than 4:3, so the full-screen layout has black margins above and
# below; long enough to play through a round of menu clicks.
avi clip352x240-20s.avi 352x240 20 none & pids+=($!)
# Small pictures, on which the engine's word shrinks with the picture.
avi clip176x144.avi 176x144 4 none & pids+=($!)
avi clip320x180.avi 320x180 4 none & pids+=($!)
mp3 audio-only.mp3 4               & pids+=($!)
# Picture sizes of the full-screen fit.
for size in 352x288 720x576 352x240 480x640 1920x1080; do
  avi "fit-$size.avi" "$size" 1 none & pids+=($!)
done
# One second of each further container the player claims, with the codecs
# usually found in it: formats/<container>.<extension>.
mkdir -p "$out/formats"
container() { # NAME SIZE AUDIO-ENCODER ARGS...
  local name=$1 size=$2 audio=$3; shift 3
  ff -f lavfi -i "$(bars "$size" 1)" -f lavfi -i "$(tone 1)" "${GOP[@]}" -c:a "$audio" "$@" \
     "$out/formats/.tmp-$name"
  mv -f "$out/formats/.tmp-$name" "$out/formats/$name"
}
sound() { # NAME ARGS...
  local name=$1; shift
  ff -f lavfi -i "sine=f=440:sample_rate=44100:d=1" "$@" "$out/formats/.tmp-$name"
  mv -f "$out/formats/.tmp-$name" "$out/formats/$name"
}
container mpegts.ts      320x240 mp2        -c:v mpeg2video -q:v 4 -f mpegts &   pids+=($!)
container mp4.mp4        320x240 aac        -c:v mpeg4 -q:v 4 -f mp4 &           pids+=($!)
container quicktime.mov  320x240 aac        -c:v mpeg4 -q:v 4 -f mov &           pids+=($!)
container 3gp.3gp        176x144 aac        -c:v h263 -q:v 4 -ar 8000 -ac 1 -b:a 12k -f 3gp & pids+=($!)
container matroska.mkv   320x240 libvorbis  -c:v mpeg4 -q:v 4 -f matroska &      pids+=($!)
container webm.webm      320x240 libvorbis  -c:v libvpx -b:v 200k -f webm &      pids+=($!)
# Sound whose encoder has a delay would start the picture late, as seen by
# the engine (see avi above): these two carry sound without one.
container asf.wmv        320x240 pcm_s16le  -c:v wmv2 -q:v 4 -f asf &            pids+=($!)
container flv.flv        320x240 adpcm_swf  -c:v flv -q:v 4 -f flv &             pids+=($!)
container ogg.ogv        320x240 libvorbis  -c:v libtheora -q:v 7 -f ogg &       pids+=($!)
sound mp2.mp2   -c:a mp2 -f mp2 &        pids+=($!)
sound wav.wav   -f wav &                 pids+=($!)
sound flac.flac -f flac &                pids+=($!)
sound aac.aac   -c:a aac -f adts &       pids+=($!)
sound vorbis.ogg -c:a libvorbis -f ogg & pids+=($!)
# HEVC above PAL size in 10 bits (4:2:0, 4:2:2) and in 8 bits 4:4:4: the
# player cuts deep pictures to 8 bits before the screen and must leave the
# rest as they are.
deep() { # NAME PIXEL-FORMAT
  ff -f lavfi -i "$(bars 800x600 1),format=$2" -c:v libx265 -preset ultrafast \
     -x265-params "$X265_PARAMS" "${GOP[@]}" -f matroska "$out/formats/.tmp-$1"
  mv -f "$out/formats/.tmp-$1" "$out/formats/$1"
}
deep hevc10-420.mkv yuv420p10le & pids+=($!)
deep hevc10-422.mkv yuv422p10le & pids+=($!)
deep hevc-444.mkv   yuv444p     & pids+=($!)
pids=()
# Television's and discs' MPEG-2: 720x576, top field first, each frame two
# fields 1/50 s apart, flagged interlaced. PICTURE is 50 pictures a second;
# the fields are taken from them in turn, without the low-pass that would
# soften the comb, so a moving edge combs as a camera's would. Progressive,
# each frame is every other picture whole.
mpeg2() { # NAME SECONDS PICTURE(filter graph) interlaced|progressive
  local last scan=(-flags +ilme+ildct+cgop -top 1) frames="interlace=scan=tff:lowpass=off"
  last=$(awk "BEGIN { print $2 - 1 / $FPS }")
  [ "$4" = progressive ] && { scan=(-flags +cgop); frames="fps=25"; }
  ff -f lavfi -i "$3,$frames,setsar=1" \
     -c:v mpeg2video "${scan[@]}" -bf 2 "${GOP[@]}" -force_key_frames "$last" -q:v 3 \
     -packetsize 128 -an -f mpeg "$out/.tmp-$1"
  publish "$1"
}
# A moving pattern over the whole picture, and a frame of it through the
# deinterlacer the player uses and as the two fields woven, as references.
moving="testsrc2=s=720x576:r=50:d=4,scroll=h=0.004"
reference() { # NAME FILTER
  ff -i "$out/interlaced.mpg" -vf "$2,select=eq(n\,62)" -frames:v 1 -f image2 "$out/.tmp-$1"
  publish "$1"
}
# The frame code over the top two thirds, the same in both fields of frame
# n, so it reads on the screen deinterlaced or not; the moving pattern
# below, combed where not deinterlaced. The same progressive, where a
# deinterlacer that touched it would change the pattern.
coded_bars="if(mod(floor(floor(N/2)/pow(2\\,floor(X*10/W)))\\,2)\\,235\\,16)"
coded="color=c=black:s=10x2:r=50:d=4,format=gray,geq=lum='$coded_bars',scale=720:384:flags=neighbor,\
format=yuv420p[bars];testsrc2=s=720x192:r=50:d=4,scroll=h=0.004,format=yuv420p[band];[bars][band]vstack"
{
  mpeg2 interlaced.mpg 4 "$moving" interlaced
  reference interlaced-62-bwdif.png bwdif=mode=send_frame:deint=interlaced
  reference interlaced-62-woven.png null
} & pids+=($!)
mpeg2 interlaced-bars.mpg 4 "$coded" interlaced & pids+=($!)
mpeg2 progressive-bars.mpg 4 "$coded" progressive & pids+=($!)
for pid in "${pids[@]}"; do wait "$pid"; done

# Broken inputs.
put empty.avi </dev/null
printf 'This is plain text, not a video.\n' | put text.avi
# Cut inside the headers, before the first frame.
head -c 600 "$out/clip320.avi" | put truncated.avi
mkdir -p "$out/directory.avi"
# Texts that would make the engine open other files or the network.
printf '# mpv EDL v0\n%s/clip320.avi,0,2\n' "$out" | put edl.avi
printf '#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\nhttp://127.0.0.1:9/clip.ts\n#EXT-X-ENDLIST\n' | put m3u.avi

touch "$out/.stamp"
