#!/usr/bin/env bash
# Runs a command with a private PulseAudio: one null sink, in a runtime
# folder of its own, ended afterwards. The command finds it through
# PULSE_SERVER; PipeWire, which the engine tries first, is looked for in that
# folder too, where none listens, so the user's sound server is never reached.
# The same server as the tests' fixture (tests/support/SoundServer.h).
set -u
work=$(mktemp -d)
chmod 700 "$work"
env XDG_RUNTIME_DIR="$work" HOME="$work" PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/state" \
  DBUS_SESSION_BUS_ADDRESS=disabled: \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=stderr \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$work/native" \
  -L "module-null-sink sink_name=null" >"$work/pulse.log" 2>&1 &
pulse=$!
stop() {
  kill "$pulse" 2>/dev/null
  wait "$pulse" 2>/dev/null
  rm -rf "$work"
}
export PULSE_SERVER="unix:$work/native" PIPEWIRE_RUNTIME_DIR="$work"
for _ in $(seq 400); do
  pactl info 2>/dev/null | grep -q null && break
  kill -0 "$pulse" 2>/dev/null || break
  sleep 0.05
done
if ! pactl info 2>/dev/null | grep -q null; then
  echo "with-pulse: the sound server did not start" >&2
  cat "$work/pulse.log" >&2
  stop
  exit 1
fi
"$@"
rc=$?
stop
exit $rc
