# Sourced by the run, test and bench scripts: the build, a private Xvfb and a
# private Wine prefix with a virtual desktop, Russian locale (ANSI code page 1251).
# Needs ROOT and BUILD set by the caller.
WINE=/usr/lib/wine/wine64

# The environment every Wine process of the run gets. Called once the build is
# prepared: the Russian locale exists only after setup.
wine_environment() {
  export WINEPREFIX="$BUILD/wine"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export LC_ALL=ru_RU.UTF-8
}

# Installs what is missing, configures the build folder and builds the targets
# named (all of them when none is).
prepare_build() {
  "$ROOT/tools/setup.sh"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build "$BUILD" --target desktop_holder "$@"
  else
    cmake --build "$BUILD"
  fi
}

# Starts Xvfb on the first free display number unless ZORVANE_DISPLAY names one.
start_xvfb() {
  if [ -n "${ZORVANE_DISPLAY:-}" ]; then export DISPLAY=$ZORVANE_DISPLAY; return; fi
  local n=90
  while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n+1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
}

# Creates the prefix once; a virtual desktop gives frames and captions and keeps
# hiding a window cheap.
ensure_prefix() {
  if [ ! -f "$WINEPREFIX/.zorvane-ready" ]; then
    rm -rf "$WINEPREFIX"; mkdir -p "$WINEPREFIX"
    $WINE wineboot -i >/dev/null 2>&1 || true
    $WINE reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    $WINE reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
    touch "$WINEPREFIX/.zorvane-ready"
  fi
}

# Keeps wineserver and the desktop process alive, detached from every pipe, so that
# CTest does not wait for Wine's explorer to end.
# The desktop must be up before the first test starts, or that test starts it and
# CTest waits for it to end.
hold_desktop() {
  /usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null
  local marker="$BUILD/desktop-ready"
  rm -f "$marker"
  $WINE "$BUILD/bin/desktop_holder.exe" "Z:${marker//\//\\}" </dev/null >/dev/null 2>&1 &
  HOLDER_PID=$!
  for _ in $(seq 600); do [ -e "$marker" ] && return 0; sleep 0.1; done
  echo "wine-env: the Wine desktop did not come up within 60 s" >&2
  return 1
}

stop_wine() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  [ -n "${HOLDER_PID:-}" ] && wait "$HOLDER_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
