#!/usr/bin/env bash
# Builds the benchmarks and runs them under Wine on a private Xvfb; each prints its
# figures and side-by-side ratios.
#   tools/bench.sh              every benchmark
#   tools/bench.sh jpeg ...     the named ones (jpeg bmp_file crafted walk wallpaper
#                               orientation watch smoothing change)
# ZORVANE_BUILD picks another build folder (each has its own Wine prefix).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZORVANE_BUILD:-$ROOT/build}
ALL="jpeg bmp_file crafted walk wallpaper orientation watch smoothing change"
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
    bmp_file)
      # A 24-megapixel JPEG to a BMP file as desktop mode converts it, against
      # djpeg.exe -dct float -bmp on the same file; and the conversion's peak working
      # set against the bytes of its output pixels.
      $WINE "$BUILD/bin/bench_bmp_file.exe" "$(winpath "$ROOT/.deps/libjpeg-turbo/bin/djpeg.exe")"
      ;;
    crafted)
      # Every crafted picture through the window (true colour and the 8-bit seam) and
      # the wallpaper conversion, one process each: the process's peak memory (from
      # outside, so that a process that aborts is measured too; one that passes
      # ZORVANE_CRAFTED_CAP_MB, default 4096, is stopped there) and its own times. The
      # system's formats are decoded in a decoding process of the bench's own (the
      # program's way): "with decoder" is the peak of the two together, sampled every
      # 50 ms, and "decoders" how many such processes were seen.
      cap_kb=$(( ${ZORVANE_CRAFTED_CAP_MB:-4096} * 1024 ))
      limit_s=${ZORVANE_CRAFTED_LIMIT_S:-120}
      decoders() { pgrep -f -- "bench_crafted.exe --zorvane-decoding-process" || true; }
      decoders_rss() {
        local p r kb=0
        for p in "$@"; do
          r=$(awk '/^VmRSS/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0)
          kb=$((kb + ${r:-0}))
        done
        echo "$kb"
      }
      echo "| file | way | outcome | peak MB | with decoder MB | decoders | wall s |"
      echo "|---|---|---|---|---|---|---|"
      # After them a valid 11,000 x 11,000 24-bit BMP (363 MB of pixels), made for the
      # run and removed after it: its peak against its pixel bytes.
      files=${ZORVANE_CRAFTED_FILES:-}
      if [ -z "$files" ]; then
        large="$BUILD/bench-large-11000x11000.bmp"
        $WINE "$BUILD/bin/bench_crafted.exe" make-bmp "$(winpath "$large")" 11000 11000
        files="$(echo "$ROOT"/tests/graphics/fixtures/crafted/*) $large"
      fi
      for f in $files; do
        for way in ${ZORVANE_CRAFTED_WAYS:-window window8 window-smooth wallpaper wallpaper8}; do
          out=$(mktemp) timing=$(mktemp)
          /usr/bin/time -f "%e %M" -o "$timing" $WINE "$BUILD/bin/bench_crafted.exe" "$(winpath "$f")" "$way" \
            >"$out" 2>/dev/null &
          tpid=$!
          child="" stopped="" start=$SECONDS together_kb=0 seen_decoders=""
          while kill -0 "$tpid" 2>/dev/null; do
            if [ -z "$child" ]; then child=$(pgrep -P "$tpid" | head -n1 || true); fi
            if [ -n "$child" ]; then
              rss=$(awk '/^VmRSS/ {print $2}' "/proc/$child/status" 2>/dev/null || echo 0)
              running=$(decoders)
              # shellcheck disable=SC2086
              decoders_kb=$(decoders_rss $running)
              seen_decoders="$seen_decoders $running"
              if [ $(( ${rss:-0} + decoders_kb )) -gt "$together_kb" ]; then together_kb=$(( ${rss:-0} + decoders_kb )); fi
              if [ "${rss:-0}" -gt "$cap_kb" ]; then stopped="stopped above ${ZORVANE_CRAFTED_CAP_MB:-4096} MB"; kill -9 "$child" 2>/dev/null || true; fi
              if [ $((SECONDS - start)) -gt "$limit_s" ]; then stopped="stopped after $limit_s s"; kill -9 "$child" 2>/dev/null || true; fi
            fi
            sleep 0.05
          done
          wait "$tpid" 2>/dev/null || true
          read -r wall maxkb < <(tail -n1 "$timing")
          outcome=$(tr -d '\r' < "$out" | head -n1)
          if [ -n "$stopped" ]; then outcome="$stopped"; fi
          if [ -z "$outcome" ]; then
            # How the process ended, as time reports it ("Command terminated by signal 6").
            outcome="process ended without a word: $(head -n1 "$timing" | grep -v '^[0-9.]* [0-9]*$' || true)"
          fi
          if [ "${maxkb:-0}" -gt "$together_kb" ]; then together_kb=${maxkb:-0}; fi
          printf '| %s | %s | %s | %d | %d | %d | %s |\n' "$(basename "$f")" "$way" "$outcome" $(( ${maxkb:-0} / 1024 )) \
            $(( together_kb / 1024 )) "$(echo $seen_decoders | tr ' ' '\n' | grep . | sort -u | wc -l)" "$wall"
          rm -f "$out" "$timing"
        done
      done
      rm -f "${large:-}"
      ;;
    wallpaper)
      # Bytes written and time per desktop-mode change of a 24-megapixel JPEG on the
      # test screen against the full-size conversion, the same picture set twice, a
      # composed change of three monitors (given as a list) with a 24-megapixel JPEG
      # each against one monitor's in the same look, and the peak memory of converting
      # an 11,000 x 11,000 24-bit BMP.
      $WINE "$BUILD/bin/bench_wallpaper.exe"
      ;;
    orientation)
      # The same 24-megapixel photo with the Exif orientation 6 against 1: first
      # paint in a 1920 x 1080 window (in a virtual desktop of that size, as for jpeg),
      # repaint, committed memory and the desktop conversion.
      $WINE explorer "/desktop=ZorvaneBench,1920x1080" "$BUILD/bin/bench_orientation.exe"
      ;;
    smoothing)
      # First paint of a 24-megapixel JPEG in a 480 x 360 window with smoothing against
      # plain stretching of the full decode, and each one's error against an exact
      # box filter (and GDI's HALFTONE for comparison).
      $WINE "$BUILD/bin/bench_smoothing.exe"
      ;;
    walk)
      # WalkFolder against cmd /c dir /s /b on a tree of 100,000 files in 5,000
      # folders, made once in the prefix's temp folder and kept for later runs.
      $WINE "$BUILD/bin/bench_walk.exe"
      ;;
    watch)
      # 10,000 files written into a watched folder by another thread: how long the
      # window's thread takes to answer a message meanwhile, against the same writing
      # without a watch, and when the list holds them all; then 100 files that arrive
      # and leave again while 800,000 pictures are listed.
      $WINE "$BUILD/bin/bench_watch.exe"
      ;;
    change)
      # The real main window's slideshow of 24-megapixel JPEGs and of 12-megapixel
      # photos with Exif turns, 60 changes at a 1-second interval in window mode with
      # and without smoothing and in desktop mode, with the next picture read ahead and
      # without: tick to screen against a repaint, the window thread's longest stall
      # (a message sent from another thread every 5 ms), and the peak working set
      # against two pictures' pixels; each case in a process of its own. In a virtual
      # desktop of 1920 x 1080, as for jpeg. ZORVANE_CHANGES sets the number of changes;
      # ZORVANE_CHANGE_REAL=1 waits the whole second before every tick.
      $WINE explorer "/desktop=ZorvaneBench,1920x1080" "$BUILD/bin/bench_change.exe" "${ZORVANE_CHANGES:-60}" \
        "$([ "${ZORVANE_CHANGE_REAL:-0}" = 1 ] && echo real || echo quick)"
      ;;
    *)
      echo "bench: no benchmark named $b (known: $ALL)" >&2
      exit 2
      ;;
  esac
done
