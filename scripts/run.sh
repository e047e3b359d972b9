#!/usr/bin/env bash
# Installs what is missing, builds the player and starts it: on the given
# file, or on the demo clip (its Russian subtitles lie beside it, ready to be
# loaded from the menu: Субтитры → Установка → Из файла).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target orvo
if [ $# -eq 0 ]; then
  bash scripts/make-demo.sh build/demo
  set -- build/demo/demo.avi
fi
exec build/src/orvo "$@"
