#!/usr/bin/env bash
# Runs a test executable on several monitors under Wine: a private Xvfb of one large
# screen split into the monitors of a named layout (xrandr --setmonitor), and a Wine
# prefix of its own beside the build's ordinary one (BUILD_DIR/wine-monitors) with no
# virtual desktop and Wine's RandR use off, so that Wine lists those monitors. Before
# the executable runs, monitor_count.exe (beside it) must see the layout's monitors,
# or the run fails; the executable must then pass and run at least one test.
#
#   with_monitors.sh [--windows 7|10] LAYOUT BUILD_DIR TEST_EXE [arguments]
#
# TEST_EXE runs with ZORVANE_MONITORS=LAYOUT (and ZORVANE_WINDOWS=7 or 10 with
# --windows), so that its tests know what to expect. --windows has Wine report that
# version to TEST_EXE alone (HKCU\Software\Wine\AppDefaults\<its name>\Version "win7"
# or "win10", removed again afterwards); without it TEST_EXE gets Wine's default
# (Windows 7 for this Wine). Layouts, in Windows coordinates (the primary's top-left is 0,0):
#   three  primary 1280 x 1024 (not the largest) at 0,0; 1920 x 1080 at -1920,0;
#          portrait 1080 x 1920 at 1280,0
#   two    primary 1920 x 1080 at 0,0; portrait 1080 x 1920 at 1920,0
# Wine reads the layout when its processes start: every run ends the prefix's
# processes before and after. Runs take turns on the prefix (a lock file beside it).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WINDOWS=""
if [ "${1:-}" = --windows ]; then WINDOWS=$2; shift 2; fi
if [ $# -lt 3 ]; then
  echo "usage: with_monitors.sh [--windows 7|10] LAYOUT BUILD_DIR TEST_EXE [arguments]" >&2
  exit 2
fi
LAYOUT=$1 BUILD=$2 EXE=$3
shift 3
source "$ROOT/tools/wine-env.sh"

# The layout's monitors as X places them: name (a leading * makes it the primary,
# Windows' 0,0), then width x height + x + y on the X screen, whose left is the
# leftmost monitor's.
case $LAYOUT in
  three) MONITORS=("A 1920x1080+0+0" "*B 1280x1024+1920+0" "C 1080x1920+3200+0") ;;
  two) MONITORS=("*A 1920x1080+0+0" "B 1080x1920+1920+0") ;;
  *) echo "with_monitors.sh: no layout named $LAYOUT (known: three two)" >&2; exit 2 ;;
esac
case $WINDOWS in
  "" | 7 | 10) ;;
  *) echo "with_monitors.sh: --windows takes 7 or 10" >&2; exit 2 ;;
esac

wine_environment
WINEPREFIX="$(cd "$BUILD" && pwd)/wine-monitors"
export WINEPREFIX
unset ZORVANE_DISPLAY

exec 9>"$WINEPREFIX.lock"
flock 9

HOLDER_PID="" XVFB_PID=""
EXE_NAME=$(basename "$EXE")
cleanup() {
  if [ -n "$WINDOWS" ]; then
    $WINE reg delete "HKCU\\Software\\Wine\\AppDefaults\\$EXE_NAME" /f >/dev/null 2>&1 || true
  fi
  stop_wine
}
trap cleanup EXIT

# One screen holding every layout; -noreset keeps the monitors when the last client goes.
start_xvfb -screen 0 4480x2000x24 -noreset
for monitor in "${MONITORS[@]}"; do
  read -r name geometry <<<"$monitor"
  IFS='x+' read -r width height x y <<<"$geometry"
  output=none
  if [ "${name#\*}" != "$name" ]; then output=screen; fi
  # Sizes in millimetres at 96 pixels per inch.
  xrandr --setmonitor "$name" "$width/$((width * 254 / 960))x$height/$((height * 254 / 960))+$x+$y" "$output" >/dev/null
done

# The prefix, made once: no virtual desktop, RandR off, marked as this script's from
# its first moment and ready once complete (as ensure_prefix does for the ordinary one).
if [ ! -f "$WINEPREFIX/.zorvane-ready" ]; then
  own_folder_fresh "$WINEPREFIX" .zorvane-prefix \
    "Made by tests/monitors/with_monitors.sh, which deletes and makes this Wine prefix again while it lacks .zorvane-ready."
  $WINE wineboot -i >/dev/null 2>&1 || true
  $WINE reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d N /f >/dev/null 2>&1
  $WINESERVER -w
  touch "$WINEPREFIX/.zorvane-ready"
fi
install_dialog_font
$WINESERVER -k >/dev/null 2>&1 || true
$WINESERVER -w >/dev/null 2>&1 || true

# The desktop process up, detached from every pipe (see hold_desktop).
$WINESERVER -p >/dev/null 2>&1 </dev/null
marker="$WINEPREFIX/desktop-ready"
rm -f "$marker"
$WINE "$BUILD/bin/desktop_holder.exe" "Z:${marker//\//\\}" </dev/null >/dev/null 2>&1 &
HOLDER_PID=$!
for _ in $(seq 600); do [ -e "$marker" ] && break; sleep 0.1; done
[ -e "$marker" ] || { echo "with_monitors.sh: the Wine desktop did not come up within 60 s" >&2; exit 1; }

# Wine must see every monitor of the layout, or nothing here means anything.
seen=$($WINE "$(dirname "$EXE")/monitor_count.exe" | tr -d '\r')
echo "with_monitors.sh: layout $LAYOUT; Wine sees:"
echo "$seen" | sed 's/^/  /'
count=$(echo "$seen" | head -n1)
if [ "$count" != "${#MONITORS[@]}" ] || [ "$(echo "$seen" | tail -n +2 | wc -l)" != "${#MONITORS[@]}" ]; then
  echo "with_monitors.sh: Wine sees $count monitors, not the layout's ${#MONITORS[@]}" >&2
  exit 1
fi

if [ -n "$WINDOWS" ]; then
  $WINE reg add "HKCU\\Software\\Wine\\AppDefaults\\$EXE_NAME" /v Version /d "win$WINDOWS" /f >/dev/null 2>&1
fi
log=$(mktemp)
status=0
ZORVANE_MONITORS=$LAYOUT ZORVANE_WINDOWS=$WINDOWS $WINE "$EXE" "$@" 2>&1 | tee "$log" || status=$?
# A filter that selects nothing passes without testing anything.
ran=$(tr -d '\r' < "$log" | sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' | tail -n1)
rm -f "$log"
if [ "$status" -eq 0 ] && [ "${ran:-0}" -eq 0 ]; then
  echo "with_monitors.sh: no test ran" >&2
  status=1
fi
exit "$status"
