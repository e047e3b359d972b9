#!/usr/bin/env bash
# Playback cost and start-up of the player against the peers a user would pick
# instead, measured side by side in one run under a private Xvfb: the players
# take turns (A B C D, A B C D, ...) so that the noise of a shared machine
# falls on all of them alike, and every figure is reported as a median with
# its spread, and as the median of the per-round ratios.
#
# Usage: run-players.sh ORVO_BINARY CLIP FIRST_FRAME_PROBE
#   BENCH_ROUNDS   rounds of playback (default 5)
#   BENCH_SECONDS  wall time each player plays before it is sampled (default 23)
#   BENCH_STARTS   rounds of start-up (default 11)
set -uo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 ORVO_BINARY CLIP FIRST_FRAME_PROBE" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
orvo=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
clip=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
probe=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rounds=${BENCH_ROUNDS:-5}
seconds=${BENCH_SECONDS:-23}
starts=${BENCH_STARTS:-11}

if [ -z "${DISPLAY:-}" ] || [ -z "${BENCH_IN_XVFB:-}" ]; then
  BENCH_IN_XVFB=1 exec bash "$here/../scripts/with-xvfb.sh" bash "$0" "$@"
fi

work=$(mktemp -d /tmp/orvo-bench.XXXXXX)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
tck=$(getconf CLK_TCK)

# VLC refuses to run as root; it runs as nobody, with a home of its own.
mkdir -p "$work/vlc-home" "$work/orvo-home" "$work/mpv-home"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$work/vlc-home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

# Every player plays the same file in a 640x480 window with no sound device.
# Each command execs the player itself, so the PID started is the player's.
players=(orvo mpv-x11 mpv-x11-fast mpv-gpu-sw vlc-x11)
declare -A cmd
cmd[orvo]="env HOME=$work/orvo-home ORVO_FRAME_REPORT=1 $orvo $clip"
mpv_common="env HOME=$work/mpv-home mpv --no-config --no-audio --keep-open=yes --really-quiet --script=$here/mpv-drops.lua"
cmd[mpv-x11]="$mpv_common --vo=x11 $clip"
# Not a goal, a bound: the x11 output with the cheapest software conversion.
cmd[mpv-x11-fast]="$mpv_common --vo=x11 --sws-allow-zimg=no --sws-fast=yes --sws-scaler=fast-bilinear $clip"
cmd[mpv-gpu-sw]="$mpv_common --vo=gpu --gpu-sw=yes $clip"
cmd[vlc-x11]="env HOME=$work/vlc-home ${as_user[*]} cvlc --no-audio --vout=xcb_x11 --verbose=1 $clip"

# Drops each player reports in its log; "-" where the player has no way to say.
drops_of() { # NAME LOG
  case "$1" in
    mpv-*) awk '/^bench-drops/ { split($2, d, "="); split($3, v, "=")
                                 n = (d[2] ~ /^[0-9]+$/ && v[2] ~ /^[0-9]+$/) ? d[2] + v[2] : "?"; found = 1 }
                END { print found ? n : "?" }' "$2" ;;
    vlc-*) grep -cE 'too late to be displayed|dropping frame|discarded' "$2" ;;
    # orvo prints its counts when it quits: a frame rendered during playback
    # but never painted is lost as surely as one the engine dropped.
    orvo) awk '/^orvo frames:/ { gsub(/[,;]/, ""); n = $8 + ($10 - $12) + $17 + $21; found = 1 }
               END { print found ? n : "?" }' "$2" ;;
    *) echo "-" ;;
  esac
}

stop() { # PID
  kill -TERM "$1" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# One playback: CPU seconds (user + sys) and peak RSS, read from /proc while
# the player still lives, after the same wall time for every player.
play_once() { # NAME ROUND
  local name=$1 log="$work/$1.$2.log" pid cpu hwm
  ${cmd[$name]} >"$log" 2>&1 &
  pid=$!
  sleep "$seconds"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "$name round $2: the player exited early; see its log:" >&2
    tail -5 "$log" >&2
    wait "$pid" 2>/dev/null
    return 1
  fi
  cpu=$(awk -v t="$tck" '{ printf "%.3f", ($14 + $15) / t }' "/proc/$pid/stat")
  hwm=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  stop "$pid"
  echo "$name $2 $cpu $hwm $(drops_of "$name" "$log")" >>"$work/play.txt"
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
echo "clip: $(basename "$clip"); $rounds rounds of ${seconds} s playback, $starts rounds of start-up on $(basename "$start_clip")"
echo "load at the start: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min)"
echo "peers: $(mpv --version | head -1 | cut -d' ' -f1-2), $(dpkg-query -W -f='vlc ${Version}' vlc-bin 2>/dev/null)"

: >"$work/play.txt"
for r in $(seq "$rounds"); do
  for p in "${players[@]}"; do
    play_once "$p" "$r" || true
  done
  echo "  playback round $r of $rounds done" >&2
done

: >"$work/start.txt"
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
for r in $(seq "$starts"); do
  n=${#start_names[@]}
  for i in $(seq 0 $((n - 1))); do
    p=${start_names[$(( (i + r - 1) % n ))]}
    start_once "$p" "$r" ${start_cmd[$p]} || true
  done
done

# Median and spread of a column, and the median of per-round ratios against orvo.
awk -v seconds="$seconds" -v players="${players[*]}" '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function stats(name, col, out,   n, i, a, lo, hi) {
    n = 0
    for (i = 1; i <= rows; i++) if (nm[i] == name) { a[++n] = v[i, col] }
    if (n == 0) { out["med"] = "n/a"; out["lo"] = out["hi"] = "n/a"; out["n"] = 0; return }
    out["n"] = n; out["med"] = median(a, n); out["lo"] = a[1]; out["hi"] = a[n]
  }
  # A round counts only when neither orvo nor the peer dropped a frame (or
  # failed to say): a player that drops does less work than one that shows all.
  function ratio(name, col, out,   n, i, j, a) {
    n = 0; out["skipped"] = 0
    for (i = 1; i <= rows; i++) if (nm[i] == "orvo")
      for (j = 1; j <= rows; j++) if (nm[j] == name && rd[j] == rd[i] && v[j, col] > 0) {
        if (dp[i] != "0" || dp[j] != "0") { out["skipped"]++; continue }
        a[++n] = v[i, col] / v[j, col]
      }
    if (n == 0) { out["med"] = "n/a"; return }
    out["med"] = sprintf("%.2f", median(a, n)); out["lo"] = sprintf("%.2f", a[1]); out["hi"] = sprintf("%.2f", a[n])
  }
  FILENAME ~ /play/ { rows++; nm[rows] = $1; rd[rows] = $2; v[rows, 1] = $3; v[rows, 2] = $4; dp[rows] = $5; dr[$1] = dr[$1] (dr[$1] == "" ? "" : ",") $5; next }
  END {
    np = split(players, P, " ")
    printf "\nPlayback (CPU over %d s of wall time from exec; peak RSS)\n", seconds
    printf "%-12s %5s %-22s %-18s %-24s %-18s %-16s %-8s %s\n", "player", "runs", "CPU s med (min-max)", "% of a core", "peak RSS MiB med (min-max)", "orvo/peer CPU", "orvo/peer RSS", "skipped", "drops per run"
    for (k = 1; k <= np; k++) {
      p = P[k]; stats(p, 1, c); stats(p, 2, m)
      if (p == "orvo") { rc = "-"; rm = "-"; sk = "-" } else {
        ratio(p, 1, q); rc = q["med"] == "n/a" ? "n/a" : q["med"] " (" q["lo"] "-" q["hi"] ")"
        ratio(p, 2, q); rm = q["med"] == "n/a" ? "n/a" : q["med"] " (" q["lo"] "-" q["hi"] ")"
        sk = q["skipped"]
      }
      pc = c["n"] ? sprintf("%.1f", 100 * c["med"] / seconds) : "n/a"
      printf "%-12s %5d %-22s %-18s %-24s %-18s %-16s %-8s %s\n", p, c["n"], c["med"] " (" c["lo"] "-" c["hi"] ")", pc, m["med"] " (" m["lo"] "-" m["hi"] ")", rc, rm, sk, dr[p]
    }
  }' "$work/play.txt"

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
    split("orvo-file mpv-file vlc-file", P, " ")
    for (k = 1; k <= 3; k++) {
      p = P[k]
      printf "%-13s %4d %-24s %-24s %-28s %-28s %d of %d\n", p, runs(p), spread(p, 1), spread(p, 2),
        p == "orvo-file" ? "-" : ratio("orvo-file", p, 2), p == "orvo-file" ? "-" : ratio("orvo-file", p, 1), first(p), runs(p)
    }
    printf "\nStart-up without a file (exec to the first window mapped, s)\n"
    printf "%-13s %4s %-24s %s\n", "player", "runs", "mapped", "orvo/peer per round"
    split("orvo-empty mpv-idle-x11 mpv-idle", P, " ")
    for (k = 1; k <= 3; k++) {
      p = P[k]
      printf "%-13s %4d %-24s %s\n", p, runs(p), spread(p, 1), p == "orvo-empty" ? "-" : ratio("orvo-empty", p, 1)
    }
  }' "$work/start.txt"
echo "start-up wakes of the probe (damage events/100 ms fallback reads; +by-fallback if a fallback read saw the picture):"
awk '$6 != "-" { w[$1] = w[$1] " " $6 } END { for (p in w) print "  " p ":" w[p] }' "$work/start.txt" | sort
echo
echo "drops: mpv reports decoder + output drops at the end of the file; VLC counts late or dropped"
echo "pictures in its warnings; orvo reports the engine's and decoder's drops and the frames rendered"
echo "but never painted when it quits (ORVO_FRAME_REPORT=1)."
