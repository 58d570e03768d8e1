#!/usr/bin/env bash
# The first run: tools/seed-demo.sh on a fresh program folder writes settings.ini
# (Windows-1251, CRLF) and a demo folder of a dozen pictures, which the real program
# then lists (demo_tests.exe checks that from Windows); on a folder that already has
# a settings.ini it changes nothing, byte for byte.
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
mapfile -t pictures < <(cd "$demo" && find . -type f | sort)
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
touch "$demo/marker"  # gone if the folder were made again
check "seed-demo.sh with a settings.ini in place" "$ROOT/tools/seed-demo.sh" "$bin" "$demo"
check_eq "that settings.ini byte-identical" "$(sha256sum "$bin/settings.ini")" "$before"
check "the demo folder not remade" test -f "$demo/marker"

own="$work/own"
mkdir -p "$own"
printf '[Image]\nInterval=07\n; comment, LF ends, UTF-8 text, no final line end: путь' > "$own/settings.ini"
cp "$own/settings.ini" "$work/own.copy"
check "seed-demo.sh with a user's settings.ini" "$ROOT/tools/seed-demo.sh" "$own" "$work/own-demo"
check "the user's settings.ini byte-identical" cmp "$own/settings.ini" "$work/own.copy"
check "no demo folder made for it" test ! -e "$work/own-demo"
check_eq "nothing else written beside it" "$(ls -A "$own")" "settings.ini"
finish
