#!/usr/bin/env bash
# The first run: tools/seed-demo.sh on a fresh program folder writes settings.ini
# (Windows-1251, CRLF) and a demo folder of a dozen pictures, which the real program
# then lists (demo_tests.exe checks that from Windows); on a folder that already has
# a settings.ini it changes nothing, byte for byte. The demo folder carries the
# script's marker: a demo folder it made is made again, anything else at that place
# (someone's pictures, a link, a file) is refused and left byte-identical.
#   demo_seeding_test.sh BUILD_DIR      (under tools/test.sh: Wine and Xvfb are up)
set -euo pipefail
export LC_ALL=C.UTF-8  # file names are UTF-8 (the Windows side takes its own locale)
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$1
source "$ROOT/tests/tools/check.sh"

work=$(mktemp -d "$BUILD/demo-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
demo="$work/demo"
mkdir -p "$bin"

# --- A fresh folder -------------------------------------------------------------
check "seed-demo.sh on a fresh folder" "$ROOT/tools/seed-demo.sh" "$bin" "$demo"
check "settings.ini written" test -f "$bin/settings.ini"

python3 - "$bin/settings.ini" "$demo" <<'PY' || fail "settings.ini text (above)"
import sys
data = open(sys.argv[1], "rb").read()
errors = []
if data.count(b"\r\n") == 0 or data.count(b"\r\n") != data.count(b"\n") or data.count(b"\r") != data.count(b"\n"):
    errors.append("lines do not all end in CRLF")
text = data.decode("cp1251")
if "[Путь]\r\nпуть=" not in text:
    errors.append("no [Путь] путь= in Windows-1251")
folder = text.split("путь=", 1)[1].split("\r\n", 1)[0]
if not (folder.startswith("Z:\\") and folder.endswith("\\") and folder[2:-1].replace("\\", "/") == sys.argv[2]):
    errors.append(f"the folder {folder!r} is not the demo folder as Wine names it")
for e in errors:
    print("  " + e)
sys.exit(1 if errors else 0)
PY

# The pictures: what each file really is, read by ImageMagick.
mapfile -t pictures < <(cd "$demo" && find . -type f ! -name .zorvane-demo | sort)
check "the demo folder marked as the script's" test -f "$demo/.zorvane-demo"
check_eq "a dozen demo pictures" "${#pictures[@]}" 12
declare -A kinds=()
portrait=0; landscape=0; grey=0; colour=0; sizes=()
for p in "${pictures[@]}"; do
  read -r format width height space < <(identify -format '%m %w %h %[colorspace]\n' "$demo/$p" | head -n1)
  ext=$(echo "${p##*.}" | tr '[:upper:]' '[:lower:]')
  case "$ext:$format" in
    jpg:JPEG|jpeg:JPEG) kinds[jpeg]=1 ;;
    bmp:BMP|bmp:BMP3) kinds[bmp]=1 ;;
    *) fail "$p: a $format file named .$ext" ;;
  esac
  [ "$height" -gt "$width" ] && portrait=$((portrait + 1))
  [ "$width" -gt "$height" ] && landscape=$((landscape + 1))
  if [ "$space" = Gray ]; then grey=$((grey + 1)); else colour=$((colour + 1)); fi
  sizes+=("${width}x${height}")
done
check_eq "JPEG and BMP files" "${!kinds[*]}" "$(printf '%s\n' bmp jpeg | sort | tr '\n' ' ' | sed 's/ $//')"
check "portrait pictures ($portrait) and landscape ones ($landscape)" test "$portrait" -ge 2 -a "$landscape" -ge 2
check_eq "one greyscale picture" "$grey" 1
check_eq "colour pictures" "$colour" 11
check "assorted sizes" test "$(printf '%s\n' "${sizes[@]}" | sort -u | wc -l)" -ge 10
check "one picture in a Cyrillic-named subfolder" \
  test "$(printf '%s\n' "${pictures[@]}" | grep -cP '^\./[\x{0400}-\x{04FF}]+/[^/]+$')" -eq 1

# --- From Windows: the keys, the readers, the real program ------------------------
ZORVANE_DEMO_BIN="Z:${bin//\//\\}" ZORVANE_DEMO_COUNT=${#pictures[@]} \
  check "demo_tests.exe (the program lists the demo and shows a picture)" \
  "$ROOT/tools/wine-run.sh" "$BUILD/test-bin/demo_tests.exe"
rm -f "$bin/zorvane.exe"

# --- An existing settings.ini is never touched -------------------------------------
# The one the program has just used and rewritten at exit, and an odd one of a user's.
before=$(sha256sum "$bin/settings.ini")
touch "$demo/added-later"  # gone if the folder were made again
check "seed-demo.sh with a settings.ini in place" "$ROOT/tools/seed-demo.sh" "$bin" "$demo"
check_eq "that settings.ini byte-identical" "$(sha256sum "$bin/settings.ini")" "$before"
check "the demo folder not remade" test -f "$demo/added-later"

own="$work/own"
mkdir -p "$own"
printf '[Image]\nInterval=07\n; comment, LF ends, UTF-8 text, no final line end: путь' > "$own/settings.ini"
cp "$own/settings.ini" "$work/own.copy"
check "seed-demo.sh with a user's settings.ini" "$ROOT/tools/seed-demo.sh" "$own" "$work/own-demo"
check "the user's settings.ini byte-identical" cmp "$own/settings.ini" "$work/own.copy"
check "no demo folder made for it" test ! -e "$work/own-demo"
check_eq "nothing else written beside it" "$(ls -A "$own")" "settings.ini"

# --- Without settings.ini, the demo folder is made again: only its own ------------
# Its own folder, with a file added since: made afresh, settings.ini written again.
rm "$bin/settings.ini"
check "seed-demo.sh over its own demo folder" "$ROOT/tools/seed-demo.sh" "$bin" "$demo"
check "settings.ini written again" test -f "$bin/settings.ini"
check "the demo folder made afresh" test ! -e "$demo/added-later"
check_eq "with its dozen pictures" "$(find "$demo" -type f ! -name .zorvane-demo | wc -l)" 12
check "and its marker" test -f "$demo/.zorvane-demo"
check_eq "no work folder left beside it" "$(cd "$work" && ls -A | grep -c '^\.seed-demo' || true)" 0

# Anything else at the demo folder's place: refused before a picture is made, left
# byte-identical, no settings.ini written. KIND DEMO_DIR-as-given.
foreign="$work/foreign"
mkdir -p "$foreign"
while read -r kind given; do
  place="$foreign/$kind"
  case $kind in
    pictures)  # someone's pictures and a settings file of another program
      mkdir -p "$place/2019"; convert rose: "$place/rose.jpg"; printf 'x' > "$place/2019/desktop.ini" ;;
    link|link-slash)  # a link to such a folder, given as is or with a slash
      mkdir -p "$place.target"; convert rose: "$place.target/rose.jpg"; ln -s "$kind.target" "$place" ;;
    file)
      printf 'not a folder' > "$place" ;;
    prefix)  # a folder another script marked: its marker is not the demo's
      mkdir -p "$place"; printf 'Made by tools/wine-env.sh
' > "$place/.zorvane-prefix" ;;
  esac
  before=$(tree_state "$place"; tree_state "$place.target")
  mkdir -p "$foreign/bin-$kind"
  status=0
  "$ROOT/tools/seed-demo.sh" "$foreign/bin-$kind" "${given/PLACE/$place}" >"$work/out" 2>&1 || status=$?
  check "seed-demo.sh refuses $kind at the demo folder's place" test "$status" -ne 0
  check "the message names it" grep -q "refusing to delete $place" "$work/out"
  check_eq "$kind left byte-identical" "$(tree_state "$place"; tree_state "$place.target")" "$before"
  check_eq "no settings.ini written for it" "$(ls -A "$foreign/bin-$kind")" ""
done <<'CASES'
pictures    PLACE
link        PLACE
link-slash  PLACE/
file        PLACE
prefix      PLACE
CASES
check_eq "no work folder left beside them" "$(cd "$foreign" && ls -A | grep -c '^\.seed-demo' || true)" 0

# An empty folder is filled: nothing of anyone's is lost.
mkdir -p "$work/empty-bin" "$work/empty"
check "seed-demo.sh on an empty folder" "$ROOT/tools/seed-demo.sh" "$work/empty-bin" "$work/empty"
check_eq "the empty folder holds the demo" "$(find "$work/empty" -type f ! -name .zorvane-demo | wc -l)" 12
finish
