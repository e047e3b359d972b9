#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12.
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  libmpv-dev libxcb1-dev libxcb-shm0-dev libxcb-screensaver0-dev libxcb-shape0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils openbox metacity
  # Two monitors for the tests: Xorg with the dummy driver's RandR outputs.
  xserver-xorg-core xserver-xorg-video-dummy
  # xrdb: the scaled-screen tests set Xft.dpi on their own server; xrandr
  # switches the two monitors on and off.
  x11-xserver-utils
  # setxkbmap: a Russian layout for text typed through the X server.
  x11-xkb-utils
  pulseaudio pulseaudio-utils
  weston xwayland qt6-wayland
  dbus-daemon at-spi2-core
  ffmpeg
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation
  desktop-file-utils
  # The damaged copies of the test encodes (scripts/make-mutations.py).
  python3
  # The Debian package and its checks (scripts/test-package.sh).
  dpkg-dev appstream man-db file debootstrap
)

bash "$(dirname "$0")/apt-install.sh" "${PACKAGES[@]}"
