#!/usr/bin/env bash
# Installs the peer players the playback benchmark compares against, the
# window manager and X tools its full-screen rows need, the encoder of its
# H.264 clips, perf for its optional profile, and the X damage headers its
# start-up probe is built with. The tests never need them, so they stay out
# of scripts/install-deps.sh.
set -euo pipefail
pkgs=(mpv vlc-bin vlc-plugin-base vlc-plugin-video-output xvfb xdotool x11-utils openbox ffmpeg linux-perf libxdamage-dev)
bash "$(dirname "$0")/../scripts/apt-install.sh" "${pkgs[@]}"
