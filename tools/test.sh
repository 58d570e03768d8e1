#!/usr/bin/env bash
# Builds everything and runs every test under Wine on a private Xvfb.
#   tools/test.sh [ctest arguments]
# ZORVANE_BUILD picks another build folder (each has its own Wine prefix);
# ZORVANE_TARGETS builds only the targets it names, e.g. "graphics_tests".
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZORVANE_BUILD:-$ROOT/build}
"$ROOT/tools/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" >/dev/null
if [ -n "${ZORVANE_TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build "$BUILD" --target desktop_holder $ZORVANE_TARGETS
else
  cmake --build "$BUILD"
fi
source "$ROOT/tools/wine-env.sh"
trap stop_wine EXIT
start_xvfb
ensure_prefix
hold_desktop
cd "$BUILD" && ctest --output-on-failure --timeout 600 "$@"
