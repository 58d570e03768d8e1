#!/usr/bin/env bash
# The real program in desktop mode with "restore at exit" on, seen from outside
# through the desktop values of the registry and its settings.ini:
#  1. the session ends (wineboot --end-session) after a change: the user's wallpaper,
#     style and tile come back and the exit save runs;
#  2. the program is killed after a change, started again and closed: the wallpaper
#     that comes back is the user's, kept in settings.ini, not the program's conv.bmp.
# Runs inside the test command's Wine environment (prefix, display, desktop). `reg`
# prints in the console code page, so the wallpaper file here has a plain name; the
# in-process tests cover Cyrillic paths.
#   end_session_test.sh ZORVANE_EXE
set -euo pipefail
exe=$1
source "$(cd "$(dirname "$0")/../.." && pwd)/tools/wine-bin.sh"
failures=0
fail() { echo "end_session: FAILED: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-end-session.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

windows_path() { printf 'Z:%s' "${1//\//\\}"; }
desktop_key='HKCU\Control Panel\Desktop'
# A desktop value as `reg query` prints it, or nothing when it does not exist.
# reg fails for a missing value, which a fresh prefix has for the style and the tile,
# and writes into a pipe in the OEM code page (866 under the Russian locale).
desktop_value() {
  { "$WINE" reg query "$desktop_key" /v "$1" 2>/dev/null || true; } | iconv -f CP866 -t UTF-8 | tr -d '\r' |
    sed -n "s/^    $1    REG_[A-Z_]*    //p"
}
set_desktop_value() { "$WINE" reg add "$desktop_key" /v "$1" /t REG_SZ /d "$2" /f >/dev/null; }
# Waits up to 15 s for a command to succeed.
wait_for() {
  for _ in $(seq 150); do "$@" && return 0; sleep 0.1; done
  return 1
}
wallpaper_is_conv() { [[ "$(desktop_value Wallpaper)" == *conv.bmp ]]; }
running() { kill -0 "$pid" 2>/dev/null; }
stopped() { ! running; }

# The user's desktop before the test, put back after it.
saved_wallpaper=$(desktop_value Wallpaper) saved_style=$(desktop_value WallpaperStyle)
saved_tile=$(desktop_value TileWallpaper)
restore_desktop() {
  set_desktop_value Wallpaper "$saved_wallpaper"
  set_desktop_value WallpaperStyle "${saved_style:-2}"
  set_desktop_value TileWallpaper "${saved_tile:-0}"
}
trap 'restore_desktop; cleanup' EXIT

mkdir -p "$work/Картинки" "$work/program"
convert -size 64x48 xc:'#c83232' "BMP3:$work/Картинки/красный.bmp"
convert -size 64x48 xc:'#3232c8' "$work/Картинки/синий.jpg"
convert -size 32x32 xc:'#20a040' "BMP3:$work/former wallpaper.bmp"
former=$(windows_path "$work/former wallpaper.bmp")
cp "$exe" "$work/program/zorvane.exe"
ini="$work/program/settings.ini"
write_settings() {
  printf '%s\r\n' "[Путь]" "путь=$(windows_path "$work/Картинки")\\" \
    "[WindowPosition]" "Left=140" "Top=110" "[WindowSize]" "Height=180" "Width=240" \
    "[Image]" "Proportional=1" "Center=1" "IncrementalDisplay=0" "StayOnTop=0" "Interval=600" \
    "desktop=1" "restore=1" "strech=0" | iconv -f UTF-8 -t CP1251 > "$ini"
}
# The user's own wallpaper: Fill ("10"), not tiled.
user_desktop() {
  set_desktop_value Wallpaper "$former"
  set_desktop_value WallpaperStyle 10
  set_desktop_value TileWallpaper 0
}
expect_user_desktop() {
  [ "$(desktop_value Wallpaper)" = "$former" ] || fail "$1: wallpaper $(desktop_value Wallpaper), not $former"
  [ "$(desktop_value WallpaperStyle)" = 10 ] || fail "$1: style $(desktop_value WallpaperStyle), not 10"
  [ "$(desktop_value TileWallpaper)" = 0 ] || fail "$1: tile $(desktop_value TileWallpaper), not 0"
}
kept_capture() { iconv -f CP1251 -t UTF-8 "$ini" | tr -d '\r' | grep -c '^\[SavedWallpaper\]' || true; }
capture_kept() { [ "$(kept_capture)" = 1 ]; }
start_program() {
  "$WINE" "$work/program/zorvane.exe" </dev/null >/dev/null 2>&1 &
  pid=$!
  # Start-up is through once the capture is kept in the file.
  wait_for capture_kept || fail "$1: no kept capture in settings.ini after the start"
}
# A later start of the same copy: the running program, in desktop mode, shows its
# next picture, and the later start ends.
change_picture() {
  "$WINE" "$work/program/zorvane.exe" </dev/null >/dev/null 2>&1
  wait_for wallpaper_is_conv || fail "$1: the change did not set conv.bmp as the wallpaper"
}

# 1. The end of the session.
write_settings
user_desktop
start_program "end of session"
change_picture "end of session"
"$WINE" wineboot --end-session >/dev/null 2>&1 || true
wait_for stopped || fail "end of session: the program still runs"
expect_user_desktop "end of session"
[ "$(kept_capture)" = 0 ] || fail "end of session: the kept capture stayed after the restore"
grep -q '^Left=' "$ini" || fail "end of session: no geometry saved"

# 2. Killed after a change, started again, closed.
write_settings
user_desktop
start_program "unclean end"
change_picture "unclean end"
kill -9 "$pid"
wait_for stopped || fail "unclean end: the program was not killed"
wallpaper_is_conv || fail "unclean end: the killed program's conv.bmp is not the wallpaper"
start_program "start after an unclean end"
sleep 3  # the kept capture was there before this start: give its start-up time
# Closed as Windows closes a program politely: its windows are asked to close.
close_program() { "$WINE" taskkill /IM zorvane.exe >/dev/null 2>&1 || true; sleep 0.5; stopped; }
wait_for close_program || fail "start after an unclean end: the program did not close"
expect_user_desktop "unclean end"
[ "$(kept_capture)" = 0 ] || fail "unclean end: the kept capture stayed after the restore"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "end_session: the user's wallpaper came back after the end of the session and after an unclean end"
