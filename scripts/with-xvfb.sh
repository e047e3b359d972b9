#!/usr/bin/env bash
# Runs a command under a private X server on a free display and ends the
# server afterwards. The server never resets: by default it does so whenever
# its last client leaves, and a client connecting just then (the next step of
# a test, the window manager after a probe) is refused. ORVO_WM=openbox or
# ORVO_WM=metacity puts that Debian window manager on the display first and
# runs the command once it manages the screen.
#
# The server is Xvfb unless ORVO_XSERVER=two-monitors: then it is Xorg with
# the dummy driver, from a config written here, whose RandR outputs DUMMY0
# (1280x800 at +0+0) and DUMMY1 (1920x1080 at +1280+0) are two monitors;
# ORVO_PRIMARY=left or right says which is the primary. The driver's further
# outputs, DUMMY2 on, stay off until xrandr gives one a mode and turns it
# on, as a test does to plug in a third monitor. Where Xorg cannot start (no
# root, no driver) the run is skipped (77), or fails where CI is set.
set -u
work=$(mktemp -d)
fifo=$work/displayfd
mkfifo "$fifo"
server_log=$work/xserver.log

start_xvfb() {
  # ORVO_XVFB_ARGS adds server options, e.g. "-extension MIT-SHM" for a server
  # without shared memory, where frames take the painted path.
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 -screen 0 "${ORVO_XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset ${ORVO_XVFB_ARGS:-} 3>"$fifo" 2>"$server_log" &
  xserver=$!
}

# No input devices found by the server, no virtual terminal of its own
# (there is no console here): the server needs neither to draw, and XTEST
# gives the input. One pointer more, from the inputtest driver, has the
# scroll valuators XTEST lacks: a test turns a fine wheel through its
# socket, ORVO_FINE_WHEEL_SOCKET.
start_two_monitors() {
  cat >"$work/xorg.conf" <<CONF
Section "ServerLayout"
  Identifier "layout"
  Screen "screen"
  InputDevice "fine wheel" "SendCoreEvents"
EndSection
Section "InputDevice"
  Identifier "fine wheel"
  Driver "inputtest"
  Option "DeviceType" "Pointer"
  Option "SocketPath" "$work/fine-wheel.socket"
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "AutoBindGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3200 1080
  EndSubSection
EndSection
CONF
  mkdir -p "$work/xorg.conf.d"
  Xorg -displayfd 3 -config "$work/xorg.conf" -configdir "$work/xorg.conf.d" -logfile "$work/xorg.log" \
    -noreset -nolisten tcp -novtswitch -sharevts 3>"$fifo" 2>"$server_log" &
  xserver=$!
}

# The second output has no modes until it is given one.
two_monitors() {
  local left=(--primary) right=()
  [ "${ORVO_PRIMARY:-left}" = right ] && { left=(); right=(--primary); }
  xrandr --addmode DUMMY1 1920x1080 &&
    xrandr --output DUMMY0 --mode 1280x800 --pos 0x0 "${left[@]}" \
      --output DUMMY1 --mode 1920x1080 --pos 1280x0 "${right[@]}" &&
    [ "$(xrandr --listmonitors | head -1)" = "Monitors: 2" ]
}

# The server could not start here: a skip, except where CI is set.
no_server() {
  echo "with-xvfb: $1" >&2
  cat "$server_log" "$work/xorg.log" 2>/dev/null | tail -20 >&2
  stop
  if [ -n "${CI:-}" ]; then exit 1; fi
  exit 77
}

case "${ORVO_XSERVER:-xvfb}" in
  xvfb) start_xvfb ;;
  two-monitors) start_two_monitors ;;
  *)
    echo "with-xvfb: unknown server ${ORVO_XSERVER}" >&2
    exit 2
    ;;
esac
wm=""
stop() {
  [ -n "$wm" ] && { kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; }
  kill "$xserver" 2>/dev/null
  wait "$xserver" 2>/dev/null
  rm -rf "$work"
}
read -r display <"$fifo"
if [ -z "${display:-}" ]; then
  [ "${ORVO_XSERVER:-xvfb}" = xvfb ] || no_server "Xorg did not start"
  echo "with-xvfb: Xvfb did not start" >&2
  stop
  exit 1
fi
export DISPLAY=":$display"
[ -S "$work/fine-wheel.socket" ] && export ORVO_FINE_WHEEL_SOCKET="$work/fine-wheel.socket"
if [ "${ORVO_XSERVER:-xvfb}" = two-monitors ] && ! two_monitors >>"$server_log" 2>&1; then
  no_server "the dummy driver gave no two monitors"
fi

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
  cat "$work/wm.log" "$server_log" >&2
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
