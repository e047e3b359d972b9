#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Idempotent:
# when every package is already there it returns without touching apt.
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  libmpv-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool
  ffmpeg
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation
  desktop-file-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
