#!/usr/bin/env bash
# Runs a command under a private Xvfb on a free display and ends the server
# afterwards. The server never resets: by default it does so whenever its last
# client leaves, and a client connecting just then (the next step of a test,
# the window manager after a probe) is refused. ORVO_WM=openbox puts Debian's
# openbox on that display first, with a home of its own, and runs the command
# once it manages the screen.
set -u
work=$(mktemp -d)
fifo=$work/displayfd
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${ORVO_XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$fifo" 2>"$work/xvfb.log" &
xvfb=$!
wm=""
stop() {
  [ -n "$wm" ] && { kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; }
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
read -r display <"$fifo"
if [ -z "${display:-}" ]; then
  echo "with-xvfb: Xvfb did not start" >&2
  stop
  exit 1
fi
export DISPLAY=":$display"

case "${ORVO_WM:-}" in
  "") ;;
  openbox)
    mkdir -p "$work/home"
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
      openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm=$!
    # A manager names itself on the root window once it has taken the screen.
    for _ in $(seq 400); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.05
    done
    if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      echo "with-xvfb: openbox did not take the screen" >&2
      cat "$work/openbox.log" "$work/xvfb.log" >&2
      stop
      exit 1
    fi
    ;;
  *)
    echo "with-xvfb: unknown window manager ${ORVO_WM}" >&2
    stop
    exit 2
    ;;
esac

"$@"
rc=$?
stop
exit $rc
