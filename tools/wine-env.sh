# Sourced by the run, test and bench scripts: the build, a private Xvfb and a
# private Wine prefix with a virtual desktop, Russian locale (ANSI code page 1251).
# Needs ROOT and BUILD set by the caller.
source "$ROOT/tools/wine-bin.sh"
source "$ROOT/tools/own-folders.sh"

# The environment every Wine process of the run gets. Called once the build is
# prepared: the Russian locale exists only after setup.
wine_environment() {
  # Wine takes only a full path for its prefix; BUILD may be relative.
  WINEPREFIX="$(cd "$BUILD" && pwd)/wine"
  export WINEPREFIX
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

# Starts Xvfb on the first free display number from :90 unless ZORVANE_DISPLAY names
# one. Another run may be picking a number at the same moment, so a free-looking
# number proves nothing: our Xvfb claims it by binding the display's abstract socket,
# which only one process can hold, and reports through -displayfd once it listens
# (with -displayfd it takes no lock file, so a stale lock misleads nobody). A start
# that loses the number ends with "server already running", and the next is tried.
# The screen is 1280 x 1024 unless Xvfb options are given (another -screen, -noreset).
start_xvfb() {
  if [ -n "${ZORVANE_DISPLAY:-}" ]; then export DISPLAY=$ZORVANE_DISPLAY; return; fi
  local n pid lock_pid ready log listening options=("$@")
  [ ${#options[@]} -gt 0 ] || options=(-screen 0 1280x1024x24)
  ready=$(mktemp) log=$(mktemp)
  for n in $(seq 90 289); do
    # A server started the classic way holds its lock before its sockets: skip it
    # rather than race it for its own number.
    lock_pid=""
    if [ -f "/tmp/.X$n-lock" ]; then lock_pid=$(tr -dc 0-9 < "/tmp/.X$n-lock" || true); fi
    if [ -n "$lock_pid" ] && [ -d "/proc/$lock_pid" ]; then continue; fi
    : > "$ready"
    Xvfb ":$n" "${options[@]}" -nolisten tcp -displayfd 3 3>"$ready" </dev/null >"$log" 2>&1 &
    pid=$!
    listening=""
    for _ in $(seq 600); do
      listening=$(tr -dc 0-9 < "$ready")
      if [ -n "$listening" ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
      sleep 0.05
    done
    if [ "$listening" = "$n" ] && kill -0 "$pid" 2>/dev/null; then
      XVFB_PID=$pid
      export DISPLAY=":$n"
      rm -f "$ready" "$log"
      return 0
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if ! grep -q 'already running' "$log"; then
      cat "$log" >&2
      echo "wine-env: Xvfb did not start on :$n (its output above)" >&2
      rm -f "$ready" "$log"
      return 1
    fi
  done
  echo "wine-env: no free X display from :90 to :289" >&2
  rm -f "$ready" "$log"
  return 1
}

# Creates the prefix once; a virtual desktop gives frames and captions and keeps
# hiding a window cheap. The prefix is marked as this script's from its first moment,
# so that one left unfinished is made again; a "wine" folder of the caller's in the
# build folder is refused and left as it is.
ensure_prefix() {
  if [ ! -f "$WINEPREFIX/.zorvane-ready" ]; then
    own_folder_fresh "$WINEPREFIX" .zorvane-prefix \
      "Made by tools/wine-env.sh, which deletes and makes this Wine prefix again while it lacks .zorvane-ready." \
      || return 1
    $WINE wineboot -i >/dev/null 2>&1 || true
    $WINE reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    $WINE reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    $WINESERVER -w
    touch "$WINEPREFIX/.zorvane-ready"
  fi
  install_dialog_font
}

# Windows has Tahoma, the shell's dialog font the forms fall back to where "MS Sans
# Serif" is only a stand-in. Wine's own Tahoma (package fonts-wine) lies in Wine's
# data folder, which this Wine does not scan: it goes into the prefix's Fonts folder,
# which every Wine process reads.
install_dialog_font() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" face
  mkdir -p "$fonts"
  for face in tahoma.ttf tahomabd.ttf; do
    [ -f "$fonts/$face" ] || cp "/usr/share/wine/fonts/$face" "$fonts/$face"
  done
}

# Keeps wineserver and the desktop process alive, detached from every pipe, so that
# CTest does not wait for Wine's explorer to end.
# The desktop must be up before the first test starts, or that test starts it and
# CTest waits for it to end.
hold_desktop() {
  $WINESERVER -p >/dev/null 2>&1 </dev/null
  local marker="$BUILD/desktop-ready"
  rm -f "$marker"
  $WINE "$BUILD/bin/desktop_holder.exe" "Z:${marker//\//\\}" </dev/null >/dev/null 2>&1 &
  HOLDER_PID=$!
  for _ in $(seq 600); do [ -e "$marker" ] && return 0; sleep 0.1; done
  echo "wine-env: the Wine desktop did not come up within 60 s" >&2
  return 1
}

stop_wine() {
  $WINESERVER -k >/dev/null 2>&1 || true
  [ -n "${HOLDER_PID:-}" ] && wait "$HOLDER_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
