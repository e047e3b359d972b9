#!/usr/bin/env bash
# Installs the peer players the playback benchmark compares against. The tests
# never need them, so they stay out of scripts/install-deps.sh.
set -euo pipefail
pkgs=(mpv vlc-bin vlc-plugin-base vlc-plugin-video-output xvfb xdotool)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
