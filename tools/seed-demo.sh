#!/usr/bin/env bash
# A first run that shows pictures: when the program's folder has no settings.ini
# yet, makes a demo folder of a dozen pictures with ImageMagick and writes a
# settings.ini that points at it, holding every key the program reads. An existing
# settings.ini is never touched (and no pictures are made then).
# The demo folder holds a marker file, .zorvane-demo: a DEMO_DIR that exists without
# it (a folder of someone's pictures, a link, a file) is refused and left as it is,
# and no settings.ini is written; an empty folder is filled.
#   tools/seed-demo.sh [BIN_DIR [DEMO_DIR]]      default: build/bin and build/demo
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/tools/own-folders.sh"
BUILD=${ZORVANE_BUILD:-$ROOT/build}
BIN=${1:-$BUILD/bin}
DEMO=$(own_folder_path "${2:-$BUILD/demo}")
SETTINGS="$BIN/settings.ini"
MARKER=.zorvane-demo

if [ -e "$SETTINGS" ] || [ -L "$SETTINGS" ]; then
  echo "seed-demo: $SETTINGS exists; left as it is"
  exit 0
fi

# The pictures: ImageMagick's built-in images and patterns, colour JPEGs and BMPs
# (24-bit, 8-bit RLE and ImageMagick's own header) of assorted sizes and
# orientations, one greyscale JPEG, one in a Cyrillic-named subfolder.
make_pictures() {
  local d=$1
  mkdir -p "$d/Узоры"
  # Colour JPEGs: landscape, portrait, large, wide, square.
  convert logo: -quality 90 "$d/logo.jpg"                                      # 640 x 480
  convert wizard: -quality 90 "$d/wizard.jpg"                                  # 480 x 640
  convert -seed 7 -size 1600x1200 plasma:fractal -quality 88 "$d/plasma.jpg"
  convert -size 1200x300 gradient:navy-orange -quality 90 "$d/panorama.jpeg"
  convert -size 360x360 pattern:checkerboard +level-colors teal,khaki -quality 90 "$d/checkerboard.jpg"
  convert -size 480x640 radial-gradient:gold-purple -quality 90 "$d/radial.JPG"
  # The greyscale one: a single-channel JPEG.
  convert -seed 3 -size 800x600 plasma:fractal -colorspace Gray -type Grayscale -quality 90 "$d/grey.jpg"
  # BMPs: 24-bit, 8-bit RLE, and ImageMagick's own (larger) header.
  convert rose: -type TrueColor BMP3:"$d/rose.bmp"                             # 70 x 46
  convert -size 320x320 tile:granite: +level-colors darkgreen,palegreen -type TrueColor BMP3:"$d/granite.bmp"
  convert netscape: -type Palette -compress RLE BMP3:"$d/netscape.bmp"         # 216 x 144
  convert -size 240x480 pattern:bricks +level-colors wheat,firebrick "$d/bricks.BMP"
  # One in a Cyrillic-named subfolder: a UTF-8 name, which Wine reads through the
  # ru_RU.UTF-8 locale that setup.sh generates.
  convert -size 400x300 pattern:hexagons +level-colors navy,lightskyblue -quality 90 "$d/Узоры/соты.jpg"
}

# Refused before any picture is made.
own_folder_free "$DEMO" "$MARKER" || { echo "seed-demo: no settings.ini written" >&2; exit 1; }

# The demo folder is made afresh in a folder of its own beside its final place, then
# moved there.
mkdir -p "$(dirname "$DEMO")"
fresh=$(mktemp -d "$(dirname "$DEMO")/.seed-demo.XXXXXX")
trap 'rm -rf "$fresh"' EXIT
chmod "$(umask -S)" "$fresh"  # as mkdir would make it, not mktemp's owner-only mode
make_pictures "$fresh"
own_folder_mark "$fresh" "$MARKER" \
  "Made by tools/seed-demo.sh, which deletes and makes this folder again when the program's folder has no settings.ini."
own_folder_remove "$DEMO" "$MARKER" || { echo "seed-demo: no settings.ini written" >&2; exit 1; }
mv -T "$fresh" "$DEMO"
trap - EXIT

# The folder as the program sees it under Wine: drive Z: is the Unix root.
demo_abs=$(cd "$DEMO" && pwd)
folder="Z:${demo_abs//\//\\}\\"

# Every key the start-up load reads, in the order the program writes them, and the
# settings window's [autorun] on. Windows-1251 with CRLF line ends, as the program's
# own profile writes leave it.
mkdir -p "$BIN"
{
  printf '[Путь]\nпуть=%s\n' "$folder"
  printf '[WindowPosition]\nLeft=120\nTop=90\n'
  printf '[WindowSize]\nHeight=360\nWidth=480\n'
  printf '[Image]\nProportional=1\nCenter=1\nIncrementalDisplay=0\nStayOnTop=0\n'
  printf 'desktop=0\nrestore=0\nstrech=0\nInterval=5\n'
  printf '[autorun]\non=0\n'
} | iconv -f UTF-8 -t CP1251 | LC_ALL=C sed 's/$/\r/' > "$SETTINGS.new"
mv "$SETTINGS.new" "$SETTINGS"
count=$(find "$DEMO" -type f ! -name "$MARKER" | wc -l)
echo "seed-demo: wrote $SETTINGS: $count demo pictures in $DEMO, a change every 5 seconds"
