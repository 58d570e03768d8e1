#!/usr/bin/env bash
# Builds the benchmarks and runs them under Wine on a private Xvfb; each prints its
# figures and side-by-side ratios.
#   tools/bench.sh              every benchmark
#   tools/bench.sh jpeg ...     the named ones
# ZORVANE_BUILD picks another build folder (each has its own Wine prefix).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZORVANE_BUILD:-$ROOT/build}
ALL="jpeg walk"
BENCHES=${*:-$ALL}

source "$ROOT/tools/wine-env.sh"
targets=""
for b in $BENCHES; do targets="$targets bench_$b"; done
# shellcheck disable=SC2086
prepare_build $targets
wine_environment
trap stop_wine EXIT
start_xvfb
ensure_prefix
hold_desktop

# A Windows path for a file of this machine, through Wine's Z: drive.
winpath() { echo "Z:$1" | tr / '\\'; }

for b in $BENCHES; do
  echo "== bench_$b"
  case $b in
    jpeg)
      # First paint of a 24-megapixel JPEG in a 1920 x 1080 window against
      # djpeg.exe -dct float on the same file. The window needs a desktop of its
      # size, so it runs in a virtual desktop of its own.
      $WINE explorer "/desktop=ZorvaneBench,1920x1080" \
        "$BUILD/bin/bench_jpeg.exe" "$(winpath "$ROOT/.deps/libjpeg-turbo/bin/djpeg.exe")"
      ;;
    walk)
      # ScanFolder against cmd /c dir /s /b on a tree of 100,000 files in 5,000
      # folders, made once in the prefix's temp folder and kept for later runs.
      $WINE "$BUILD/bin/bench_walk.exe"
      ;;
    *)
      echo "bench: no benchmark named $b (known: $ALL)" >&2
      exit 2
      ;;
  esac
done
