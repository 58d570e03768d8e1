#!/usr/bin/env bash
# Builds zorvane.exe and starts it under Wine. Uses $DISPLAY when there is one,
# otherwise a private Xvfb (set ZORVANE_DISPLAY to pick a display).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZORVANE_BUILD:-$ROOT/build}
"$ROOT/tools/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$BUILD" --target zorvane desktop_holder
source "$ROOT/tools/wine-env.sh"
if [ -z "${DISPLAY:-}" ] || [ -n "${ZORVANE_DISPLAY:-}" ]; then start_xvfb; echo "run: display $DISPLAY"; fi
ensure_prefix
exec $WINE "$BUILD/bin/zorvane.exe"
