#!/usr/bin/env bash
# Installs everything the build, the program and the tests need, and builds the
# target libraries. Idempotent: every step is skipped when its result is there.
#   tools/setup.sh            packages, locale, libjpeg-turbo for the target
# The host fuzz build (tools/fuzz.sh) takes clang with its sanitizer and fuzzer
# runtimes, llvm-14's symbolizer for readable reports, and the host's libjpeg-turbo.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEPS="$ROOT/.deps"
PACKAGES=(wine64 xvfb g++-mingw-w64-x86-64-posix nasm cmake ninja-build googletest
          dpkg-dev xdotool x11-utils x11-xserver-utils imagemagick locales procps python3 zip
          fonts-wine clang-format
          clang libclang-rt-14-dev llvm-14 libjpeg62-turbo-dev)  # the host fuzz build

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Wine takes its ANSI code page from LC_ALL, but decodes Unix file names through
# glibc: the locale itself must exist, or Cyrillic names come back as garbage.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  echo "setup: generating ru_RU.UTF-8"
  as_root localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi

# libjpeg-turbo, cross-built from Debian's own source package.
JPEG="$DEPS/libjpeg-turbo"
if [ ! -f "$JPEG/lib/libjpeg.a" ] || [ ! -f "$JPEG/bin/djpeg.exe" ]; then
  if ! apt-get source --print-uris libjpeg-turbo >/dev/null 2>&1; then
    # The source entry follows the machine's own binary entry for the release.
    source "$ROOT/tools/apt-source.sh"
    codename=$( (. /etc/os-release && echo "${VERSION_CODENAME:-}") 2>/dev/null || true)
    if ! entry=$(deb_src_entry /etc/apt "$codename"); then
      no_source_entry_message "$codename" >&2
      exit 1
    fi
    echo "setup: adding a deb-src entry for $codename main, from the machine's apt sources"
    printf '%s\n' "$entry" | as_root tee /etc/apt/sources.list.d/zorvane-src.sources >/dev/null
    as_root apt-get update -q
  fi
  # Both work folders carry a marker: a folder of those names that setup did not
  # make is refused, not emptied.
  source "$ROOT/tools/own-folders.sh"
  made="Made by tools/setup.sh for the libjpeg-turbo build; deleted when the build is installed."
  own_folder_fresh "$DEPS/src" .zorvane-deps "$made"
  own_folder_fresh "$DEPS/build-jpeg" .zorvane-deps "$made"
  (cd "$DEPS/src" && apt-get source -q libjpeg-turbo)
  srcdir=$(find "$DEPS/src" -maxdepth 1 -mindepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)
  cmake -S "$srcdir" -B "$DEPS/build-jpeg" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$JPEG" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=ON -DREQUIRE_SIMD=ON \
    -DWITH_TURBOJPEG=OFF -DCMAKE_EXE_LINKER_FLAGS=-static >/dev/null
  cmake --build "$DEPS/build-jpeg" -j"$(nproc)"
  cmake --install "$DEPS/build-jpeg" >/dev/null
  own_folder_remove "$DEPS/build-jpeg" .zorvane-deps
  own_folder_remove "$DEPS/src" .zorvane-deps
fi
echo "setup: ready"
