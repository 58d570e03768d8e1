#!/usr/bin/env bash
# Builds zorvane.exe and starts it under Wine. Uses $DISPLAY when there is one,
# otherwise a private Xvfb (set ZORVANE_DISPLAY to pick a display). The first time,
# when build/bin has no settings.ini, it writes one pointing at a demo folder
# (tools/seed-demo.sh); an existing settings.ini is left as it is.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZORVANE_BUILD:-$ROOT/build}
source "$ROOT/tools/wine-env.sh"
prepare_build zorvane
# A first run shows pictures: without a settings.ini, one pointing at a demo folder.
"$ROOT/tools/seed-demo.sh" "$BUILD/bin" "$BUILD/demo"
wine_environment
if [ -z "${DISPLAY:-}" ] || [ -n "${ZORVANE_DISPLAY:-}" ]; then start_xvfb; echo "run: display $DISPLAY"; fi
trap stop_wine EXIT
ensure_prefix
$WINE "$BUILD/bin/zorvane.exe"
