#!/usr/bin/env bash
# Installs what the fuzzers need on Debian 12 (clang with libFuzzer and the
# sanitizer runtimes). Idempotent: returns at once when it is there.
set -euo pipefail
PACKAGES=(clang libclang-rt-dev)
bash "$(dirname "$0")/../scripts/apt-install.sh" "${PACKAGES[@]}"
