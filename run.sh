#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds the program and starts
# it. Without an argument it first writes the demonstration data set (a
# synthetic three-day deployment) under the user's data folder and opens its
# workspace; ./run.sh FILE opens the workspace FILE.
set -euo pipefail
file=""
if [ $# -gt 0 ]; then
  file=$(realpath -m -- "$1")
fi
cd "$(dirname "$0")"
./tools/install-deps.sh
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (DISPLAY or WAYLAND_DISPLAY is not set)." >&2
  exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target marevisk marevisk_demo --parallel "$(nproc)"
if [ -z "$file" ]; then
  file=$(./build/tools/marevisk_demo)
fi
exec ./build/app/marevisk "$file"
