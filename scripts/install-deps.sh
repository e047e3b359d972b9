#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12.
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  libmpv-dev libxcb1-dev libxcb-shm0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool
  dbus-daemon
  ffmpeg
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation
  desktop-file-utils
)

bash "$(dirname "$0")/apt-install.sh" "${PACKAGES[@]}"
