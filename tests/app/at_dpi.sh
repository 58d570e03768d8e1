#!/usr/bin/env bash
# Runs a test executable at another DPI: Wine reads HKCU "Control Panel\Desktop"
# "LogPixels" when a process starts, so the prefix's processes end, the value is set,
# the executable runs in a process of its own with ZORVANE_DPI naming what it must
# find, and 96 comes back (with the held desktop) for every test after it, whatever
# the run did.
#   at_dpi.sh DPI BUILD_DIR TEST_EXE [gtest arguments]
# Needs the environment of tools/test.sh (prefix, display, locale).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
DPI=$1 BUILD=$2 EXE=$3
shift 3
source "$ROOT/tools/wine-env.sh"

set_dpi() {
  $WINESERVER -k >/dev/null 2>&1 || true
  $WINESERVER -w >/dev/null 2>&1 || true
  $WINE reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  $WINESERVER -k >/dev/null 2>&1 || true
  $WINESERVER -w >/dev/null 2>&1 || true
  hold_desktop
}

trap 'set_dpi 96' EXIT
set_dpi "$DPI"
ZORVANE_DPI=$DPI $WINE "$EXE" "$@"
