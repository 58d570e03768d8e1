#!/usr/bin/env bash
# Builds everything and runs every test under Wine on a private Xvfb.
#   tools/test.sh [ctest arguments]
# ZORVANE_BUILD picks another build folder (each has its own Wine prefix);
# ZORVANE_TARGETS builds only the targets it names, e.g. "graphics_tests".
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZORVANE_BUILD:-$ROOT/build}
source "$ROOT/tools/wine-env.sh"
# shellcheck disable=SC2086
prepare_build ${ZORVANE_TARGETS:-}
wine_environment
trap stop_wine EXIT
start_xvfb
ensure_prefix
hold_desktop
cd "$BUILD" && ctest --output-on-failure --timeout 600 "$@"
