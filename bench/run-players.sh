#!/usr/bin/env bash
# Playback cost and start-up of the player against the peers a user would pick
# instead, measured side by side in one run, each row on a private Xvfb of its
# own: the players take turns (A B C D, A B C D, ...) so that the noise of a
# shared machine falls on all of them alike, and every figure is reported as a
# median with its spread, and as the median of the per-round ratios.
#
# Usage: run-players.sh ORVO_BINARY CLIP FIRST_FRAME_PROBE
#   CLIP           the 640x480 25 fps MPEG-4 clip of the first two rows; the
#                  H.264 clips of the others are made here (libx264) and kept
#                  in BENCH_CLIP_DIR (default: bench-clips beside ORVO_BINARY's
#                  folder, that is, in the build folder)
#   BENCH_ROUNDS   rounds of playback per row (default 5)
#   BENCH_FROM, BENCH_TO  the CPU window, seconds of playback (default 3 and 13)
#   BENCH_SECONDS  wall time each player plays before it is stopped (default 14)
#   BENCH_ROWS     the rows to run (default: all, in the order below); a row
#                  named with "-4cores" runs every player on the first 4 of
#                  the cores this script may use (taskset), the others on all
#   BENCH_PLAYERS  the players of the rows of growing sizes (default: orvo
#                  mpv-x11 vlc-x11; mpv-x11-hwdec is mpv decoding on the
#                  graphics chip with copy-back, as orvo asks for)
#   BENCH_STARTS   rounds of start-up (default 11; 0 leaves start-up out)
#   BENCH_BEFORE   another orvo binary (an earlier build) to run in the same
#                  rounds, in playback as "before" and in start-up, with and
#                  without the file: an A/B beside the peers (BENCH_ROWS=" "
#                  with it times start-up alone)
#   BENCH_REST_ROUNDS  rounds of the rest rows (default 3; 0 leaves them out):
#                  paused, stopped after play, stopped at the end of the media,
#                  no file, and playing, each player on a private Xvfb, CPU and
#                  wakeups a second of the whole tree
#   BENCH_REST_SECONDS  how long each rest row is measured (default 10)
#   BENCH_PERF     1: also sample orvo with perf over the same seconds and print
#                  where its time goes; perf costs CPU of its own, so the
#                  ratios of such a run are not figures
set -uo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 ORVO_BINARY CLIP FIRST_FRAME_PROBE" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
orvo=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
clip=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
probe=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
# Built beside the start-up probe: counts the frames shown off the screen.
shown_probe=$(dirname "$probe")/bench_frames_shown
rounds=${BENCH_ROUNDS:-5}
from=${BENCH_FROM:-3}
to=${BENCH_TO:-13}
seconds=${BENCH_SECONDS:-14}
starts=${BENCH_STARTS:-11}
perf_on=${BENCH_PERF:-0}
before=""
if [ -n "${BENCH_BEFORE:-}" ]; then
  before=$(cd "$(dirname "$BENCH_BEFORE")" && pwd)/$(basename "$BENCH_BEFORE")
  [ -x "$before" ] || { echo "run-players: BENCH_BEFORE $BENCH_BEFORE is not a program" >&2; exit 2; }
fi
clip_dir=${BENCH_CLIP_DIR:-$(dirname "$(dirname "$orvo")")/bench-clips}
all_rows="640-window 640-full 720-window 1080-window 576i-window 1080p60-window 1080p60-window-4cores
  2160-h264-window 2160-h264-window-4cores 2160-hevc10-window 2160-hevc10-window-4cores"
row_names=${BENCH_ROWS:-$all_rows}
if ! awk -v f="$from" -v t="$to" -v s="$seconds" 'BEGIN { exit !(f >= 0 && t > f && s >= t) }'; then
  echo "run-players: need 0 <= BENCH_FROM < BENCH_TO <= BENCH_SECONDS" >&2
  exit 2
fi
for tool in Xvfb openbox xwininfo xprop xdotool ffmpeg mpv cvlc taskset; do
  command -v "$tool" >/dev/null || { echo "run-players: $tool is missing; run bench/install-bench-deps.sh" >&2; exit 2; }
done
[ -x "$shown_probe" ] || { echo "run-players: $shown_probe is missing; build bench_frames_shown" >&2; exit 2; }
# The first 4 of the cores this script may run on, for the "-4cores" rows.
four_cores=$(taskset -pc $$ | awk -F': ' '{ print $2 }' | tr ',' '\n' |
  awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }' | head -4 | paste -sd,)

work=$(mktemp -d /tmp/orvo-bench.XXXXXX)
chmod 755 "$work"
xvfb_pid="" wm_pid=""
stop_x() {
  [ -n "$wm_pid" ] && { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; }
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }
  xvfb_pid="" wm_pid=""
}
trap 'stop_x; rm -rf "$work"' EXIT
tck=$(getconf CLK_TCK)

# A private Xvfb of the given size, with openbox on it when asked; a row
# measured under a window manager is measured only once the manager has
# taken the screen (it then names itself on the root window).
start_x() { # WxH with-wm|no-wm
  local fifo=$work/displayfd display
  rm -f "$fifo"; mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$fifo" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  read -r display <"$fifo"
  [ -n "${display:-}" ] || { echo "run-players: Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$display"
  if [ "$2" = with-wm ]; then
    HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      sleep 0.05
    done
    echo "run-players: openbox did not take the screen" >&2
    return 1
  fi
}

# VLC refuses to run as root; it runs as nobody, with a home of its own.
mkdir -p "$work/vlc-home" "$work/orvo-home" "$work/mpv-home"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$work/vlc-home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

# The bench's clips: the test clips' moving pattern with a fixed grain of
# noise over all of it, so that every block has detail to code and to decode
# (about 6 Mbit/s at 720p30, 12 at 1080p30, 17 at 1080p60, 40 at 2160p30),
# no sound track. With "coded", the top eighth of the picture is a band of
# clean bars instead, the code of frame n being n + 1 (bar k white when bit k
# is set, as in the test clips), so that the frames shown can be read off the
# screen; the codes repeat after 1023 frames, 17 s at 60 fps.
bench_clip() { # CODEC(h264|hevc10) WxH FPS SECONDS plain|coded
  local w=${2%x*} h=${2#*x} band=0 out enc
  [ "$5" = coded ] && band=$(( h / 16 * 2 ))
  out=$clip_dir/$1-$2-$3fps-$4s-grain14$([ "$5" = coded ] && echo -coded).mp4
  case "$1" in
    h264) enc=(-pix_fmt yuv420p -c:v libx264 -preset fast -crf 23 -g 60 -threads 4) ;;
    # x265's own thread pool, kept to 4 threads on a shared machine.
    hevc10) enc=(-pix_fmt yuv420p10le -c:v libx265 -preset fast -crf 23 -g 60 -tag:v hvc1
                 -x265-params log-level=error:pools=4) ;;
    *) echo "run-players: no codec $1" >&2; return 1 ;;
  esac
  if [ ! -s "$out" ]; then
    mkdir -p "$clip_dir" || return 1
    echo "making $(basename "$out") ($1)" >&2
    local body="testsrc2=s=${w}x$((h - band)):r=$3:d=$4,noise=alls=14,format=yuv420p" graph inputs
    inputs=(-f lavfi -i "$body")
    graph="[0:v]setsar=1[v]"
    if [ "$band" -gt 0 ]; then
      local rule="if(mod(floor((N+1)/pow(2\\,floor(X*10/W)))\\,2)\\,235\\,16)"
      inputs+=(-f lavfi -i "color=c=black:s=10x2:r=$3:d=$4,format=gray,geq=lum='$rule',scale=$w:$band:flags=neighbor,format=yuv420p")
      graph="[1:v][0:v]vstack=inputs=2,setsar=1[v]"
    fi
    ffmpeg -nostdin -hide_banner -loglevel error -y "${inputs[@]}" -filter_complex "$graph" -map '[v]' \
      -an "${enc[@]}" -f mp4 "$out.part" && mv "$out.part" "$out" || return 1
  fi
  echo "$out"
}

# Television's picture: 720x576 MPEG-2 at a DVD's rate, top field first and
# flagged interlaced, each frame two fields 1/50 s apart of the test clips'
# moving pattern scrolling sideways, so that every moving edge combs woven.
interlaced_clip() {
  local out=$clip_dir/mpeg2-720x576i-25fps-20s.mpg
  if [ ! -s "$out" ]; then
    mkdir -p "$clip_dir" || return 1
    echo "making $(basename "$out") (mpeg2, interlaced)" >&2
    ffmpeg -nostdin -hide_banner -loglevel error -y \
      -f lavfi -i "testsrc2=s=720x576:r=50:d=20,scroll=h=0.004,interlace=scan=tff:lowpass=off,setsar=1" \
      -c:v mpeg2video -flags +ilme+ildct -top 1 -bf 2 -g 12 -b:v 6M -maxrate 9M -bufsize 1835k \
      -an -f mpeg "$out.part" && mv "$out.part" "$out" || return 1
  fi
  echo "$out"
}

# The rows: NAME CLIP PICTURE SCREEN LAYOUT. "full" runs under openbox and
# every player is asked for full screen its own way; "window" has no window
# manager, as before, and every player's video window has the picture's size.
declare -A row_clip row_picture row_screen row_layout row_players row_cpus row_rate
sizes_players=${BENCH_PLAYERS:-orvo mpv-x11 vlc-x11}
[ -n "$before" ] && sizes_players="$sizes_players before"
for row in $row_names; do
  row_cpus[$row]=all
  case "$row" in
    *-4cores) row_cpus[$row]=$four_cores ;;
  esac
  case "$row" in
    640-window) row_clip[$row]=$clip; row_picture[$row]=640x480; row_screen[$row]=1280x800; row_layout[$row]=window
                row_players[$row]="orvo mpv-x11 mpv-x11-fast mpv-gpu-sw vlc-x11" ;;
    640-full) row_clip[$row]=$clip; row_picture[$row]=640x480; row_screen[$row]=1280x800; row_layout[$row]=full
              row_players[$row]="orvo mpv-x11 mpv-x11-fast vlc-x11" ;;
    720-window) row_clip[$row]=$(bench_clip h264 1280x720 30 20 plain) || exit 1; row_picture[$row]=1280x720; row_screen[$row]=1280x800
                row_layout[$row]=window; row_players[$row]="orvo mpv-x11 mpv-x11-fast vlc-x11" ;;
    1080-window) row_clip[$row]=$(bench_clip h264 1920x1080 30 20 plain) || exit 1; row_picture[$row]=1920x1080; row_screen[$row]=1920x1080
                 row_layout[$row]=window; row_players[$row]="orvo mpv-x11 mpv-x11-fast vlc-x11" ;;
    # Deinterlaced by each player: orvo by itself, VLC by its default
    # (automatic), mpv when asked.
    576i-window) row_clip[$row]=$(interlaced_clip) || exit 1; row_picture[$row]=720x576; row_screen[$row]=1920x1080
                 row_layout[$row]=window; row_players[$row]="orvo mpv-x11-deint vlc-x11" ;;
    # Growing sizes, coded clips: the frames shown are read off the screen.
    1080p60-window*) row_clip[$row]=$(bench_clip h264 1920x1080 60 16 coded) || exit 1; row_rate[$row]=60
                     row_picture[$row]=1920x1080; row_screen[$row]=1920x1080; row_layout[$row]=window ;;
    2160-h264-window*) row_clip[$row]=$(bench_clip h264 3840x2160 30 16 coded) || exit 1; row_rate[$row]=30
                       row_picture[$row]=3840x2160; row_screen[$row]=3840x2160; row_layout[$row]=window ;;
    2160-hevc10-window*) row_clip[$row]=$(bench_clip hevc10 3840x2160 30 16 coded) || exit 1; row_rate[$row]=30
                         row_picture[$row]=3840x2160; row_screen[$row]=3840x2160; row_layout[$row]=window ;;
    *) echo "run-players: no row $row (rows: $all_rows)" >&2; exit 2 ;;
  esac
  case "$row" in
    1080p60-*|2160-*) row_players[$row]=$sizes_players ;;
    *) [ -n "$before" ] && row_players[$row]="${row_players[$row]} before" ;;
  esac
done

# Each command execs the player itself, so the PID started is the player's.
# On CPUS other than "all" it runs pinned to them, as its threads are.
player_cmd() { # NAME CLIP LAYOUT CPUS
  local pin=""
  [ "${4:-all}" = all ] || pin="taskset -c $4"
  echo "$pin $(player_argv "$1" "$2" "$3")"
}
player_argv() { # NAME CLIP LAYOUT
  local mpv_common="env HOME=$work/mpv-home mpv --no-config --no-audio --keep-open=yes --really-quiet --script=$here/mpv-drops.lua"
  local fs_mpv="" fs_vlc=""
  [ "$3" = full ] && { fs_mpv=--fs; fs_vlc=--fullscreen; }
  case "$1" in
    orvo) echo "env HOME=$work/orvo-home ORVO_FRAME_REPORT=1 $orvo $2" ;;
    before) echo "env HOME=$work/orvo-home ORVO_FRAME_REPORT=1 $before $2" ;;
    mpv-x11) echo "$mpv_common --vo=x11 $fs_mpv $2" ;;
    # Not a goal, a bound: the x11 output with the cheapest software conversion.
    mpv-x11-fast) echo "$mpv_common --vo=x11 --sws-allow-zimg=no --sws-fast=yes --sws-scaler=fast-bilinear $fs_mpv $2" ;;
    mpv-gpu-sw) echo "$mpv_common --vo=gpu --gpu-sw=yes $fs_mpv $2" ;;
    mpv-x11-deint) echo "$mpv_common --vo=x11 --deinterlace=yes $fs_mpv $2" ;;
    # On a machine with a graphics chip: the same copy-back decoding orvo asks for.
    mpv-x11-hwdec) echo "$mpv_common --vo=x11 --hwdec=auto-copy-safe $fs_mpv $2" ;;
    vlc-x11) echo "env HOME=$work/vlc-home ${as_user[*]} cvlc --no-audio --vout=xcb_x11 --verbose=1 $fs_vlc $2" ;;
  esac
}

# Drops each player reports in its log; "-" where the player has no way to say.
drops_of() { # NAME LOG
  case "$1" in
    mpv-*) awk '/^bench-drops/ { split($2, d, "="); split($3, v, "=")
                                 n = (d[2] ~ /^[0-9]+$/ && v[2] ~ /^[0-9]+$/) ? d[2] + v[2] : "?"; found = 1 }
                END { print found ? n : "?" }' "$2" ;;
    vlc-*) grep -cE 'too late to be displayed|dropping frame|discarded' "$2" ;;
    # orvo prints its counts when it quits: a frame rendered during playback
    # but never painted is lost as surely as one the engine dropped.
    orvo|before) awk '/^orvo frames:/ { gsub(/[,;]/, ""); n = $8 + ($10 - $12) + $17 + $21; found = 1 }
               END { print found ? n : "?" }' "$2" ;;
    *) echo "-" ;;
  esac
}

# The picture's decoder each player used: "software", or the chip's method.
# orvo and mpv name the engine's own (hwdec-current); VLC, which logs its
# choice only at a verbosity that costs CPU of its own, is judged by whether
# it holds a graphics chip's device open while it plays (chip_open).
decoder_of() { # NAME LOG CHIP_OPEN
  case "$1" in
    orvo|before) awk '/^orvo frames:/ { d = $0; sub(/.*; decoders /, "", d); if (d == $0) d = "?" }
                      END { gsub(/(^|,)no(,|$)/, ",software,", d); gsub(/^,|,$/, "", d); print d == "" ? "?" : d }' "$2" ;;
    mpv-*) awk '/^bench-drops/ { for (i = 2; i <= NF; i++) if ($i ~ /^hwdec=/) { d = substr($i, 7) } }
                END { print d == "" || d == "?" ? "?" : (d == "no" ? "software" : d) }' "$2" ;;
    *) [ "$3" = yes ] && echo chip || echo software ;;
  esac
}
# yes when a process of the tree holds a render node or NVIDIA's device open.
chip_open() { # PID
  local p
  for p in $(tree_pids "$1"); do
    ls -l "/proc/$p/fd" 2>/dev/null | grep -qE '/dev/(dri/renderD|dri/card|nvidia)' && { echo yes; return; }
  done
  echo no
}

stop() { # PID
  kill -TERM "$1" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

now_ns() { date +%s%N; }
sleep_until() { # NS
  local left
  left=$(awk -v t="$1" -v n="$(now_ns)" 'BEGIN { d = (t - n) / 1e9; if (d < 0) d = 0; printf "%.3f", d }')
  sleep "$left"
}

# Clock ticks of a process and of every descendant, live (user + sys) or
# ended and waited for (their cutime + cstime in the parent).
tree_ticks() { # PID
  cat /proc/[0-9]*/stat 2>/dev/null | awk -v root="$1" '
    { s = $0; sub(/^[^(]*\(.*\) /, "", s); split(s, f, " "); pp[$1] = f[2]; t[$1] = f[12] + f[13] + f[14] + f[15] }
    END { for (p in t) { q = p; while (q != "" && q != root && q > 1) q = pp[q]; if (q == root) sum += t[p] } print sum + 0 }'
}
tree_pids() { # PID
  cat /proc/[0-9]*/stat 2>/dev/null | awk -v root="$1" '
    { pp[$1] = $0; sub(/^[^(]*\(.*\) /, "", pp[$1]); split(pp[$1], f, " "); pp[$1] = f[2] }
    END { for (p in pp) { q = p; while (q != "" && q != root && q > 1) q = pp[q]; if (q == root) print p } }'
}
# Peak RSS of the tree: the sum of every live process's own peak (VmHWM), MiB.
tree_hwm() { # PID
  local p sum=0 k
  for p in $(tree_pids "$1"); do
    k=$(awk '/^VmHWM:/ { print $2 }' "/proc/$p/status" 2>/dev/null)
    sum=$((sum + ${k:-0}))
  done
  awk -v k="$sum" 'BEGIN { printf "%.1f", k / 1024 }'
}
# Every thread of one process: TID COMM TICKS (the name may hold spaces).
thread_ticks() { # PID
  for f in /proc/"$1"/task/*/stat; do cat "$f" 2>/dev/null; done | awk '
    { s = $0; c = s; sub(/^[^(]*\(/, "", c); sub(/\) [^)]*$/, "", c); gsub(/ /, "_", c)
      sub(/^[^(]*\(.*\) /, "", s); split(s, f, " "); print $1, c, f[12] + f[13] }'
}

# Top-level windows, top of the stack first, each as ID X Y W H; only those
# that are viewable and larger than the helpers toolkits and managers keep.
toplevels() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null | awk '/^     0x/ { print $1 }'); do
    xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '
      /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
      /^  Width:/ { w = $2 } /^  Height:/ { h = $2 } /Map State: IsViewable/ { v = 1 }
      END { if (v && w * h >= 64 * 64) print id, x, y, w, h }'
  done
}

# The player's video window is the largest viewable top-level window (a
# manager's frame under openbox). It must have the size the row asks for
# (the screen's in full screen, at (0,0); the picture's in a window, wholly on
# the screen), and no window may lie above it over any part of it.
window_ok() { # WANT_W WANT_H FULL SCREEN_W SCREEN_H -> prints what it saw
  toplevels >"$work/top.txt"
  awk -v ww="$1" -v wh="$2" -v full="$3" -v sw="$4" -v sh="$5" '
    { id[NR] = $1; x[NR] = $2; y[NR] = $3; w[NR] = $4; h[NR] = $5; if ($4 * $5 > best) { best = $4 * $5; b = NR } }
    END {
      if (!b) { print "no window"; exit 1 }
      seen = id[b] " " w[b] "x" h[b] "+" x[b] "+" y[b]
      if (full == "full" && !(x[b] == 0 && y[b] == 0 && w[b] == sw && h[b] == sh)) { print seen, "does not cover the screen"; exit 1 }
      if (full != "full" && !(w[b] == ww && h[b] == wh && x[b] >= 0 && y[b] >= 0 && x[b] + w[b] <= sw && y[b] + h[b] <= sh)) { print seen, "is not the picture size on screen"; exit 1 }
      for (i = 1; i < b; i++)
        if (x[i] < x[b] + w[b] && x[b] < x[i] + w[i] && y[i] < y[b] + h[b] && y[b] < y[i] + h[i]) { print seen, "lies under", id[i]; exit 1 }
      print seen
    }' "$work/top.txt"
}

# orvo goes full screen by its own command: F11 to the video window once it
# is mapped, through the manager's activation and real key events.
orvo_full_screen() { # PID PICTURE_W PICTURE_H DEADLINE_NS
  local id
  while [ "$(now_ns)" -lt "$4" ]; do
    id=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | tr -d ',' | cut -s -d'#' -f2)
    for w in $id; do
      if xwininfo -id "$w" 2>/dev/null | grep -q "Width: $2\$" && xwininfo -id "$w" | grep -q "Height: $3\$"; then
        xdotool windowactivate --sync "$w" key --clearmodifiers F11 && return 0
      fi
    done
    sleep 0.05
  done
  return 1
}

# orvo's control window opens at (184,112), in front of any picture wider
# than 184 and taller than 112 at (0,0): a user drags it aside to see the
# picture, and so does the bench, through the X server, to the screen's
# bottom right, or past its right edge where the picture fills the screen.
orvo_control_aside() { # SCREEN_W SCREEN_H PICTURE_W PICTURE_H DEADLINE_NS
  local id x y
  while [ "$(now_ns)" -lt "$5" ]; do
    # The pattern also matches the video window, whose name xdotool cannot
    # read: ask each window found for its own.
    for id in $(xdotool search --onlyvisible --name '^Orvo Player' 2>/dev/null); do
      case $(xdotool getwindowname "$id" 2>/dev/null) in
        "Orvo Player"*) ;;
        *) continue ;;
      esac
      eval "$(xdotool getwindowgeometry --shell "$id")"
      x=$(( $1 - WIDTH )) y=$(( $2 - HEIGHT ))
      [ "$x" -lt "$3" ] && [ "$y" -lt "$4" ] && x=$1 y=0
      xdotool windowmove --sync "$id" "$x" "$y" && return 0
    done
    sleep 0.05
  done
  return 1
}

# One playback: the whole tree's CPU seconds (user + sys) from second FROM to
# second TO after exec, its peak RSS when it is stopped, and its drops.
play_once() { # ROW NAME ROUND
  local row=$1 name=$2 log="$work/$1.$2.$3.log" pid t0 c0 c1 hwm chip seen pw ph sw sh
  pw=${row_picture[$row]%x*} ph=${row_picture[$row]#*x} sw=${row_screen[$row]%x*} sh=${row_screen[$row]#*x}
  t0=$(now_ns)
  $(player_cmd "$name" "${row_clip[$row]}" "${row_layout[$row]}" "${row_cpus[$row]}") >"$log" 2>&1 &
  pid=$!
  local ready=$((t0 + from * 1000000000 - 300000000))
  [ "$name" = orvo ] && [ "${row_layout[$row]}" = full ] && orvo_full_screen "$pid" "$pw" "$ph" "$ready"
  [ "$name" = orvo ] && [ "${row_layout[$row]}" != full ] && orvo_control_aside "$sw" "$sh" "$pw" "$ph" "$ready"
  # The layout is checked until it holds or the window opens.
  while :; do
    seen=$(window_ok "$pw" "$ph" "${row_layout[$row]}" "$sw" "$sh") && break
    if [ "$(now_ns)" -ge "$ready" ]; then
      # A slow machine may need a later BENCH_FROM; the layout must hold before CPU is read.
      echo "FAILED: $row, $name round $3: by $(awk -v f="$from" 'BEGIN { print f - 0.3 }') s after exec, the video window: $seen" >&2
      echo "$row $name $3 $seen" >>"$work/layout-failed.txt"
      stop "$pid"
      return 1
    fi
    sleep 0.05
  done
  echo "$row $name $3 $seen" >>"$work/layout.txt"
  sleep_until $((t0 + from * 1000000000))
  c0=$(tree_ticks "$pid"); [ "$name" = orvo ] && thread_ticks "$pid" >"$work/threads0"
  # On the coded clips, the frames that reach the screen over the same seconds.
  local shown_pid="" shown=-
  if [ -n "${row_rate[$row]:-}" ]; then
    echo "$seen" | awk '{ split($2, g, /[x+]/); print g[3], g[4], g[1], g[2] }' | {
      read -r wx wy ww wh
      exec "$shown_probe" "$((to - from))" "$wx" "$wy" "$ww" "$wh"
    } >"$work/shown.txt" 2>>"$log" &
    shown_pid=$!
  fi
  local perf_pid=""
  if [ "$perf_on" = 1 ] && [ "$name" = orvo ]; then
    perf record -q -F 997 -g -p "$pid" -o "$work/$row.$3.perf" -- sleep "$((to - from))" >/dev/null 2>&1 &
    perf_pid=$!
  fi
  sleep_until $((t0 + to * 1000000000))
  c1=$(tree_ticks "$pid"); [ "$name" = orvo ] && thread_ticks "$pid" >"$work/threads1"
  [ -n "$perf_pid" ] && wait "$perf_pid"
  if [ -n "$shown_pid" ]; then
    wait "$shown_pid" && shown=$(awk '$1 == "shown" { print $4 "/" $6 }' "$work/shown.txt")
    [ -n "$shown" ] || shown=?
  fi
  sleep_until $((t0 + seconds * 1000000000))
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "$row, $name round $3: the player exited early; see its log:" >&2
    tail -5 "$log" >&2
    wait "$pid" 2>/dev/null
    return 1
  fi
  hwm=$(tree_hwm "$pid")
  chip=$(chip_open "$pid")
  stop "$pid"
  echo "$row $name $3 $(awk -v a="$c0" -v b="$c1" -v t="$tck" 'BEGIN { printf "%.3f", (b - a) / t }') $hwm $(drops_of "$name" "$log") $shown $(decoder_of "$name" "$log" "$chip")" >>"$work/play.txt"
  # Per thread of orvo over the same window, by thread name (threads of one
  # name summed), in % of a core.
  if [ "$name" = orvo ]; then
    awk -v r="$row" -v n="$3" -v s="$((to - from))" -v t="$tck" '
      NR == FNR { a[$1] = $3; next }
      { c[$2] += $3 - ($1 in a ? a[$1] : 0); m[$2]++ }
      END { for (k in c) printf "%s %s %s %.2f %d\n", r, n, k, 100 * c[k] / t / s, m[k] }' "$work/threads0" "$work/threads1" >>"$work/threads.txt"
  fi
}

# The start-up clip: 640x480 MPEG-4, no sound, the test clips' bars with the
# code of frame n being n + 341 (0101010101), so that no frame reads as the
# black of a window that shows nothing yet.
start_clip=$work/start640.avi
rule="if(mod(floor((N+341)/pow(2\\,floor(X*10/W)))\\,2)\\,235\\,16)"
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=black:s=10x2:r=25:d=10,format=gray,geq=lum='$rule',scale=640:480:flags=neighbor,setsar=1,format=yuv420p" \
  -an -c:v mpeg4 -g 25 -sc_threshold 1000000000 -q:v 4 -f avi "$start_clip" || exit 1

# One start-up, timed by the probe from just before the exec: with --mapped
# until the first window is mapped, otherwise until a mapped window shows a
# picture of the clip on screen (bench/first_frame.cpp).
start_once() { # NAME ROUND [--mapped] COMMAND...
  local name=$1 round=$2 out mode=frame
  shift 2
  [ "$1" = --mapped ] && mode=mapped
  if ! out=$("$probe" "$@" 2>"$work/$name.start.$round.log"); then
    echo "$name start-up round $round failed; see its log:" >&2
    tail -3 "$work/$name.start.$round.log" >&2
    return 1
  fi
  # NAME ROUND MAPPED SHOWN CODE WAKES
  echo "$out" | awk -v n="$name" -v r="$round" -v m="$mode" \
    '{ if (m == "mapped") print n, r, $2, "-", "-", "-"; else print n, r, $2, $4, $6, $10 ($11 == "" ? "" : "+" $11) }' >>"$work/start.txt"
}

echo "machine: $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "playback: $rounds rounds per row, CPU of the whole process tree over seconds $from-$to after exec, players stopped at $seconds s; start-up: $starts rounds on $(basename "$start_clip")"
echo "load at the start: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min)"
echo "peers: $(mpv --version | head -1 | cut -d' ' -f1-2), $(dpkg-query -W -f='vlc ${Version}' vlc-bin 2>/dev/null), $(openbox --version | head -1)"

: >"$work/play.txt"; : >"$work/threads.txt"; : >"$work/layout.txt"; : >"$work/layout-failed.txt"
for row in $row_names; do
  wm=no-wm; [ "${row_layout[$row]}" = full ] && wm=with-wm
  start_x "${row_screen[$row]}" "$wm" || exit 1
  echo "  $row: $(basename "${row_clip[$row]}") on ${row_screen[$row]}, ${row_layout[$row]}, $wm" >&2
  for r in $(seq "$rounds"); do
    for p in ${row_players[$row]}; do
      play_once "$row" "$p" "$r" || true
    done
    echo "  $row: round $r of $rounds done" >&2
  done
  stop_x
done

# ---- At rest: paused, stopped after play, stopped at the end, no file, and
# playing for the cost of a frame. Wakeups are the context switches of every
# thread of the tree, voluntary and not, from /proc/*/task/*/status.
rest_rounds=${BENCH_REST_ROUNDS:-3}
rest_seconds=${BENCH_REST_SECONDS:-10}
tree_wakeups() { # PID -> SWITCHES THREADS
  local p
  for p in $(tree_pids "$1"); do cat /proc/"$p"/task/*/status 2>/dev/null; done |
    awk '/^voluntary_ctxt_switches|^nonvoluntary_ctxt_switches/ { n += $2 } /^Pid:/ { t++ } END { print n + 0, t + 0 }'
}
# A clip that ends 2 s in: the end is reached before the count starts.
end_clip=$work/end640.avi
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=640x480:r=25:d=2" \
  -an -c:v mpeg4 -q:v 4 -f avi "$end_clip" || exit 1
rest_argv() { # PLAYER STATE
  local file=$clip mpv="env HOME=$work/mpv-home mpv --no-config --no-audio --really-quiet --vo=x11 --keep-open=yes"
  local vlc="env HOME=$work/vlc-home ${as_user[*]} cvlc --no-audio --vout=xcb_x11"
  [ "$2" = end ] && file=$end_clip
  [ "$2" = nofile ] && file=""
  case "$1:$2" in
    orvo:*) echo "env HOME=$work/orvo-home $orvo $file" ;;
    before:*) echo "env HOME=$work/orvo-home $before $file" ;;
    # The peers have no stop that keeps the file: they stand paused.
    mpv:paused|mpv:stopped) echo "$mpv --pause $file" ;;
    mpv:nofile) echo "$mpv --idle --force-window" ;;
    mpv:*) echo "$mpv $file" ;;
    vlc:paused|vlc:stopped) echo "$vlc --start-paused $file" ;;
    vlc:*) echo "$vlc $file" ;;
  esac
}
# orvo pauses and stops by its own keys, pressed in its video window through
# the X server, 2 s into playback.
rest_act() { # PLAYER STATE
  local key w
  case "$1:$2" in
    orvo:paused|before:paused) key=ctrl+p ;;
    orvo:stopped|before:stopped) key=ctrl+r ;;
    *) return 0 ;;
  esac
  w=$(timeout 5 xdotool search --sync --onlyvisible --name '^Просмотр' 2>/dev/null | head -1)
  [ -n "$w" ] || { echo "run-players: no video window to press $key in" >&2; return 1; }
  xdotool windowfocus --sync "$w" key --clearmodifiers "$key"
}
rest_once() { # PLAYER STATE ROUND
  local pid t0 c0 c1 w0 w1 first=$((2 + 4)) log="$work/rest.$1.$2.$3.log"
  [ "$2" = playing ] && first=$from
  t0=$(now_ns)
  $(rest_argv "$1" "$2") >"$log" 2>&1 &
  pid=$!
  sleep_until $((t0 + 2000000000))
  rest_act "$1" "$2" || { stop "$pid"; return 1; }
  sleep_until $((t0 + first * 1000000000))
  c0=$(tree_ticks "$pid"); w0=$(tree_wakeups "$pid")
  sleep_until $((t0 + (first + rest_seconds) * 1000000000))
  c1=$(tree_ticks "$pid"); w1=$(tree_wakeups "$pid")
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "rest $2, $1 round $3: the player exited early" >&2
    wait "$pid" 2>/dev/null
    return 1
  fi
  stop "$pid"
  echo "$2 $1 $3 $c0 $c1 $w0 $w1" | awk -v t="$tck" -v s="$rest_seconds" \
    '{ print $1, $2, $3, 100 * ($5 - $4) / t / s, ($8 - $6) / s, $9 }' >>"$work/rest.txt"
}
: >"$work/rest.txt"
rest_players="orvo mpv vlc"
[ -n "$before" ] && rest_players="$rest_players before"
if [ "$rest_rounds" -gt 0 ]; then
  start_x 1280x800 no-wm || exit 1
  for state in paused stopped end nofile playing; do
    for r in $(seq "$rest_rounds"); do
      for p in $rest_players; do rest_once "$p" "$state" "$r" || true; done
    done
    echo "  rest $state: done" >&2
  done
  stop_x
  awk -v players="$rest_players" -v s="$rest_seconds" -v rounds="$rest_rounds" '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    function cell(st, p, col, fmt,   n, i, a) {
      n = 0
      for (i = 1; i <= rows; i++) if (S[i] == st && P[i] == p) a[++n] = v[i, col]
      if (!n) return "n/a"
      return sprintf(fmt " (" fmt "-" fmt ")", median(a, n), a[1], a[n])
    }
    { rows++; S[rows] = $1; P[rows] = $2; v[rows, 1] = $4; v[rows, 2] = $5; v[rows, 3] = $6; v[rows, 4] = $5 / 25 }
    END {
      printf "\nAt rest, %s s counted after 6 s (paused and stopped by the key 2 s in; the end of a 2 s clip), %d rounds; playing: seconds 3-%d of the 25 fps clip\n", s, rounds, 3 + s
      printf "(CPU %% of a core of the whole tree, wakeups a second of all its threads, threads; median (min-max); the peers stand paused for stopped)\n"
      np = split(players, Q, " ")
      printf "%-9s", "state"; for (k = 1; k <= np; k++) printf " | %-36s", Q[k] " CPU %, wakeups/s, threads"; printf "\n"
      ns = split("paused stopped end nofile playing", T, " ")
      for (j = 1; j <= ns; j++) {
        printf "%-9s", T[j]
        for (k = 1; k <= np; k++) printf " | %-36s", cell(T[j], Q[k], 1, "%.2f") ", " cell(T[j], Q[k], 2, "%.1f") ", " cell(T[j], Q[k], 3, "%.0f")
        printf "\n"
      }
      printf "%-9s", "per frame"
      for (k = 1; k <= np; k++) printf " | %-36s", "wakeups a frame " cell("playing", Q[k], 4, "%.2f")
      printf "\n"
    }' "$work/rest.txt"
fi

: >"$work/start.txt"
if [ "$starts" -gt 0 ]; then
  start_x 1024x768 no-wm || exit 1
  # Each round runs every command once; the order turns by one each round so
  # that none always runs first (or after the same one).
  start_names=(orvo-file mpv-file vlc-file orvo-empty mpv-idle-x11 mpv-idle)
  declare -A start_cmd
  start_cmd[orvo-file]="20 env HOME=$work/orvo-home $orvo $start_clip"
  start_cmd[mpv-file]="20 env HOME=$work/mpv-home mpv --no-config --no-audio --really-quiet --vo=x11 $start_clip"
  start_cmd[vlc-file]="20 env HOME=$work/vlc-home ${as_user[*]} cvlc --no-audio --vout=xcb_x11 $start_clip"
  start_cmd[orvo-empty]="--mapped 20 env HOME=$work/orvo-home $orvo"
  start_cmd[mpv-idle-x11]="--mapped 20 env HOME=$work/mpv-home mpv --no-config --no-audio --vo=x11 --idle --force-window"
  start_cmd[mpv-idle]="--mapped 20 env HOME=$work/mpv-home mpv --no-config --no-audio --idle --force-window"
  if [ -n "$before" ]; then
    start_names+=(before-file before-empty)
    start_cmd[before-file]="20 env HOME=$work/orvo-home $before $start_clip"
    start_cmd[before-empty]="--mapped 20 env HOME=$work/orvo-home $before"
  fi
  for r in $(seq "$starts"); do
    n=${#start_names[@]}
    for i in $(seq 0 $((n - 1))); do
      p=${start_names[$(( (i + r - 1) % n ))]}
      start_once "$p" "$r" ${start_cmd[$p]} || true
    done
  done
  stop_x
fi

# Per row: median and spread of a column, and the median of per-round ratios
# of orvo against each peer.
for row in $row_names; do
awk -v row="$row" -v span="$((to - from))" -v players="${row_players[$row]}" -v rate="${row_rate[$row]:-}" \
    -v cpus="${row_cpus[$row]}" -v what="$(basename "${row_clip[$row]}"), picture ${row_picture[$row]} on ${row_screen[$row]}, $([ "${row_layout[$row]}" = full ] && echo 'full screen under openbox' || echo 'in its window, no window manager')" '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function stats(name, col, fmt, out,   n, i, a) {
    n = 0
    for (i = 1; i <= rows; i++) if (nm[i] == name && (i, col) in v) { a[++n] = v[i, col] }
    if (n == 0) { out["med"] = "n/a"; out["lo"] = out["hi"] = "n/a"; out["n"] = 0; return }
    out["n"] = n; out["v"] = median(a, n); out["med"] = sprintf(fmt, out["v"]); out["lo"] = sprintf(fmt, a[1]); out["hi"] = sprintf(fmt, a[n])
  }
  # A round counts only when neither orvo nor the peer dropped a frame (or
  # failed to say), by its own count or on the screen: a player that drops
  # does less work than one that shows all.
  function clean(i) { return dp[i] == "0" && (ss[i] == "-" || ss[i] == "0") }
  function ratio(name, col, out,   n, i, j, a) {
    n = 0; out["skipped"] = 0
    for (i = 1; i <= rows; i++) if (nm[i] == "orvo")
      for (j = 1; j <= rows; j++) if (nm[j] == name && rd[j] == rd[i] && v[j, col] > 0) {
        if (!clean(i) || !clean(j)) { out["skipped"]++; continue }
        a[++n] = v[i, col] / v[j, col]
      }
    if (n == 0) { out["med"] = "n/a"; return }
    out["med"] = sprintf("%.2f", median(a, n)); out["lo"] = sprintf("%.2f", a[1]); out["hi"] = sprintf("%.2f", a[n])
  }
  FILENAME ~ /layout-failed/ { if ($1 == row) failed[$2]++; next }
  $1 != row { next }
  { rows++; nm[rows] = $2; rd[rows] = $3; v[rows, 1] = $4; v[rows, 2] = $5; dp[rows] = $6; dr[$2] = dr[$2] (dr[$2] == "" ? "" : ",") $6
    # The decoders a player used, each named once.
    if (!(($2, $8) in seendec)) { seendec[$2, $8] = 1; dec[$2] = dec[$2] (dec[$2] == "" ? "" : ",") $8 }
    # The screen: new frames seen (changes of code) / codes jumped over, "-"
    # without a coded clip.
    ss[rows] = "-"
    if ($7 ~ /^[0-9]+\/[0-9]+$/) { split($7, sh, "/"); v[rows, 3] = sh[1] / span; ss[rows] = sh[2]; sr[$2] = sr[$2] (sr[$2] == "" ? "" : ",") sh[2] }
    else if ($7 != "" && $7 != "-") { ss[rows] = "?"; sr[$2] = sr[$2] (sr[$2] == "" ? "" : ",") "?" } }
  END {
    np = split(players, P, " ")
    printf "\nPlayback, %s: %s, on %s cores (CPU of the process tree over seconds of playback %d s; peak RSS%s)\n", row, what, cpus, span,
      rate == "" ? "" : sprintf("; frames shown per second read off the screen over the same seconds, of %d", rate)
    printf "%-14s %5s %-22s %-10s %-24s %-18s %-16s %-8s %-12s %-14s %-10s", "player", "runs", "CPU s med (min-max)", "% of core", "peak RSS MiB med (min-max)", "orvo/peer CPU", "orvo/peer RSS", "skipped", "drops per run", "layout failed", "decoder"
    if (rate != "") printf " %-20s %s", "shown/s med (min-max)", "skipped on screen per run"
    printf "\n"
    for (k = 1; k <= np; k++) {
      p = P[k]; stats(p, 1, "%.3f", c); stats(p, 2, "%.1f", m); stats(p, 3, "%.1f", f)
      if (p == "orvo") { rc = "-"; rm = "-"; sk = "-" } else {
        ratio(p, 1, q); rc = q["med"] == "n/a" ? "n/a" : q["med"] " (" q["lo"] "-" q["hi"] ")"
        ratio(p, 2, q); rm = q["med"] == "n/a" ? "n/a" : q["med"] " (" q["lo"] "-" q["hi"] ")"
        sk = q["skipped"]
      }
      pc = c["n"] ? sprintf("%.1f", 100 * c["v"] / span) : "n/a"
      printf "%-14s %5d %-22s %-10s %-24s %-18s %-16s %-8s %-12s %-14s %-10s", p, c["n"], c["med"] " (" c["lo"] "-" c["hi"] ")", pc, m["med"] " (" m["lo"] "-" m["hi"] ")", rc, rm, sk, dr[p] == "" ? "-" : dr[p], failed[p] + 0, dec[p] == "" ? "-" : dec[p]
      if (rate != "") printf " %-20s %s", f["n"] ? f["med"] " (" f["lo"] "-" f["hi"] ")" : "n/a", sr[p] == "" ? "-" : sr[p]
      printf "\n"
      if (failed[p]) bad = bad " " p
    }
    if (bad != "") printf "FAILED: the video window of%s did not have the layout of this row in some rounds (see above); those rounds are not in the table\n", bad
  }' "$work/layout-failed.txt" "$work/play.txt"
  # orvo by thread over the same seconds, median over the rounds.
  awk -v row="$row" '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    $1 == row { k = $3; n[k]++; v[k, n[k]] = $4; th[k] = $5 }
    END {
      line = ""
      for (k in n) { m = n[k]; for (i = 1; i <= m; i++) a[i] = v[k, i]; med[k] = median(a, m) }
      # largest first
      while (1) { best = ""; for (k in med) if (!(k in done) && (best == "" || med[k] > med[best])) best = k
                  if (best == "" || med[best] < 0.05) break; done[best] = 1; line = line sprintf("  %s (%d) %.2f", best, th[best], med[best]) }
      if (line != "") print "orvo by thread name (threads of that name), % of a core over the same seconds, median of the rounds:" line
    }' "$work/threads.txt"
  # Where orvo lost frames, its own account of each such run.
  for f in "$work/$row".orvo.*.log; do
    [ -e "$f" ] || continue
    r=${f##*.orvo.}
    awk -v r="${r%.log}" '/^orvo frames:/ { line = $0; gsub(/[,;]/, ""); if ($8 + ($10 - $12) + $17 + $21 > 0) print "orvo round " r ": " line }' "$f"
  done
  if [ "$perf_on" = 1 ] && [ -s "$work/$row.1.perf" ]; then
    echo "orvo under perf, round 1, seconds $from-$to: samples by thread and library, then by function"
    perf report -i "$work/$row.1.perf" --stdio --no-children --sort comm,dso -g none 2>/dev/null | grep -E '^ +[0-9]' | head -12
    perf report -i "$work/$row.1.perf" --stdio --no-children --sort comm,dso,sym -g none 2>/dev/null | grep -E '^ +[0-9]' | head -25
  fi
  awk -v row="$row" '$1 == row && !(($2) in s) { s[$2] = 1; l = l "  " $2 ": " $4 " " $5 } END { if (l != "") print "video windows seen (id WxH+X+Y; the first round):" l }' "$work/layout.txt"
done

if [ "$starts" -gt 0 ]; then
awk '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function spread(name, col,   n, i, a) {
    n = 0
    for (i = 1; i <= rows; i++) if (nm[i] == name && v[i, col] != "-") a[++n] = v[i, col]
    if (n == 0) return "n/a"
    return sprintf("%.3f (%.3f-%.3f)", median(a, n), a[1], a[n])
  }
  # orvo / peer in the same round, median (min-max) of the rounds both finished.
  function ratio(ours, name, col,   n, i, j, a) {
    n = 0
    for (i = 1; i <= rows; i++) if (nm[i] == ours)
      for (j = 1; j <= rows; j++) if (nm[j] == name && rd[j] == rd[i] && v[j, col] > 0) a[++n] = v[i, col] / v[j, col]
    if (n == 0) return "n/a"
    return sprintf("%.2f (%.2f-%.2f), %d pairs", median(a, n), a[1], a[n], n)
  }
  function runs(name,   n, i) { n = 0; for (i = 1; i <= rows; i++) n += nm[i] == name; return n }
  function first(name,   n, i) { n = 0; for (i = 1; i <= rows; i++) n += nm[i] == name && code[i] == 341; return n }
  { rows++; nm[rows] = $1; rd[rows] = $2; v[rows, 1] = $3; v[rows, 2] = $4; code[rows] = $5 }
  END {
    printf "\nStart-up with the file (exec to the video window mapped, and to the clip shown in it, s)\n"
    printf "%-13s %4s %-24s %-24s %-28s %-28s %s\n", "player", "runs", "mapped", "picture shown", "orvo/peer, shown", "orvo/peer, mapped", "first picture frame 0"
    np = split("orvo-file mpv-file vlc-file" (runs("before-file") ? " before-file" : ""), P, " ")
    for (k = 1; k <= np; k++) {
      p = P[k]
      printf "%-13s %4d %-24s %-24s %-28s %-28s %d of %d\n", p, runs(p), spread(p, 1), spread(p, 2),
        p == "orvo-file" ? "-" : ratio("orvo-file", p, 2), p == "orvo-file" ? "-" : ratio("orvo-file", p, 1), first(p), runs(p)
    }
    printf "\nStart-up without a file (exec to the first window mapped, s)\n"
    printf "%-13s %4s %-24s %s\n", "player", "runs", "mapped", "orvo/peer per round"
    np = split("orvo-empty mpv-idle-x11 mpv-idle" (runs("before-empty") ? " before-empty" : ""), P, " ")
    for (k = 1; k <= np; k++) {
      p = P[k]
      printf "%-13s %4d %-24s %s\n", p, runs(p), spread(p, 1), p == "orvo-empty" ? "-" : ratio("orvo-empty", p, 1)
    }
  }' "$work/start.txt"
echo "start-up wakes of the probe (damage events/100 ms fallback reads; +by-fallback if a fallback read saw the picture):"
awk '$6 != "-" { w[$1] = w[$1] " " $6 } END { for (p in w) print "  " p ":" w[p] }' "$work/start.txt" | sort
fi
echo
echo "drops: mpv reports decoder + output drops when it is stopped (bench/mpv-drops.lua); VLC counts"
echo "late or dropped pictures in its warnings; orvo reports the engine's and decoder's drops and the"
echo "frames rendered but never painted when it quits (ORVO_FRAME_REPORT=1)."
echo "decoder: the engine's hwdec-current for orvo and mpv (software where it reads no); for VLC, chip"
echo "where it held a graphics chip's device open while it played, software otherwise."
if [ -s "$work/layout-failed.txt" ]; then
  echo "FAILED: $(wc -l <"$work/layout-failed.txt") runs did not have their row's layout:" >&2
  cat "$work/layout-failed.txt" >&2
  exit 1
fi
