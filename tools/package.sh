#!/usr/bin/env bash
# Builds zorvane.exe and packs the portable release:
#   dist/zorvane-<version>-win64.zip   zorvane.exe and readme.txt
# The version is the one line of VERSION; readme.txt is assets/readme.txt with the
# version filled in, in Windows-1251 with CRLF line ends. The program keeps its
# settings next to the exe, so unpacking the zip is the whole installation.
# ZORVANE_BUILD picks another build folder, ZORVANE_DIST another output folder.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZORVANE_BUILD:-$ROOT/build}
DIST=${ZORVANE_DIST:-$ROOT/dist}
source "$ROOT/tools/wine-env.sh"
prepare_build zorvane

version=$(head -n1 "$ROOT/VERSION")
if ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "package: VERSION must hold major.minor.patch, not '$version'" >&2
  exit 1
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$BUILD/bin/zorvane.exe" "$stage/zorvane.exe"
# iconv stops at any character Windows-1251 lacks, so the guide stays legible.
sed "s/@VERSION@/$version/g" "$ROOT/assets/readme.txt" | iconv -f UTF-8 -t CP1251 \
  | LC_ALL=C sed 's/\r*$/\r/' > "$stage/readme.txt"

mkdir -p "$DIST"
zip="$(cd "$DIST" && pwd)/zorvane-$version-win64.zip"
rm -f "$zip"
(cd "$stage" && zip -q -X "$zip" zorvane.exe readme.txt)
echo "package: $zip"
