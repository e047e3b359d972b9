#!/usr/bin/env bash
# Runs a command under a private Xvfb on a free display and ends the server
# afterwards. The server never resets: by default it does so whenever its last
# client leaves, and a client connecting just then (the next step of a test,
# the window manager after a probe) is refused. ORVO_WM=openbox or
# ORVO_WM=metacity puts that Debian window manager on the display first and
# runs the command once it manages the screen.
set -u
work=$(mktemp -d)
fifo=$work/displayfd
mkfifo "$fifo"
# ORVO_XVFB_ARGS adds server options, e.g. "-extension MIT-SHM" for a server
# without shared memory, where frames take the painted path.
# shellcheck disable=SC2086
Xvfb -displayfd 3 -screen 0 "${ORVO_XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset ${ORVO_XVFB_ARGS:-} 3>"$fifo" 2>"$work/xvfb.log" &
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

# ORVO_XRESOURCES goes into the server's resource database before anything
# connects, e.g. "Xft.dpi: 192", the way many desktops scale their screen.
if [ -n "${ORVO_XRESOURCES:-}" ]; then
  printf '%s\n' "$ORVO_XRESOURCES" | xrdb -nocpp -merge
fi

# A manager names itself on the root window once it has taken the screen.
wait_for_wm() {
  for _ in $(seq 400); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
  echo "with-xvfb: $1 did not take the screen" >&2
  cat "$work/wm.log" "$work/xvfb.log" >&2
  stop
  exit 1
}

# Each manager gets a home of its own, never the user's; metacity keeps its
# settings in memory, so no settings daemon or session bus is needed.
case "${ORVO_WM:-}" in
  "") ;;
  openbox|metacity)
    mkdir -p "$work/home"
    if [ "$ORVO_WM" = openbox ]; then
      HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
        openbox --sm-disable >"$work/wm.log" 2>&1 &
    else
      HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
        XDG_DATA_HOME=$work/home/.local/share GSETTINGS_BACKEND=memory \
        metacity --sm-disable >"$work/wm.log" 2>&1 &
    fi
    wm=$!
    wait_for_wm "$ORVO_WM"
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
