#!/usr/bin/env bash
# The scripts delete only folders they made. A folder of the caller's at the place of
# the Wine prefix (ensure_prefix in wine-env.sh) or of the fuzz check's work folder
# (tools/fuzz.sh check), or a link or a file there, is refused with a message and left
# byte-identical; a prefix the script itself left unfinished is made again.
#   script_folders_test.sh BUILD_DIR      (under tools/test.sh: Wine and Xvfb are up)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$1
source "$ROOT/tests/tools/check.sh"

work=$(cd "$(mktemp -d "$BUILD/script-folders-test.XXXXXX")" && pwd)  # full paths, as Wine gets them
trap 'rm -rf "$work"' EXIT

# make_foreign KIND PATH: what a caller may have at PATH.
declare -A WHAT=([folder]="a folder of files" [link]="a link to a folder" [file]="a file"
                 [other-marker]="a folder another script made")
make_foreign() {
  local kind=$1 path=$2
  case $kind in
    folder)  # a folder of someone's files, one of them a Windows program's settings
      mkdir -p "$path/drive_c/users"; printf '[Software]\r\n' > "$path/system.reg"
      printf 'photo' > "$path/drive_c/users/photo.jpg" ;;
    link)    # a link to such a folder
      mkdir -p "$path.target"; printf 'photo' > "$path.target/photo.jpg"
      ln -s "$(basename "$path").target" "$path" ;;
    file)    # a file where the folder would be
      printf 'not a folder' > "$path" ;;
    other-marker)  # a folder another script made: its marker is not this one's
      mkdir -p "$path"; printf 'made by seed-demo\n' > "$path/.zorvane-demo"; printf 'pic' > "$path/a.jpg" ;;
  esac
}

# --- ensure_prefix: a "wine" folder in the build folder that it did not make --------
for kind in folder link file other-marker; do
  build="$work/prefix-$kind"
  mkdir -p "$build"
  make_foreign "$kind" "$build/wine"
  before=$(tree_state "$build/wine"; tree_state "$build/wine.target")
  status=0
  ( BUILD=$build; source "$ROOT/tools/wine-env.sh"; wine_environment; ensure_prefix ) >"$work/out" 2>&1 || status=$?
  check "ensure_prefix refuses ${WHAT[$kind]} at $build/wine" test "$status" -ne 0
  check "the message names that place" grep -q "refusing to delete $build/wine" "$work/out"
  check_eq "${WHAT[$kind]} left byte-identical" "$(tree_state "$build/wine"; tree_state "$build/wine.target")" "$before"
done

# --- ensure_prefix: its own prefix, left unfinished, is made again ------------------
build="$work/prefix-own"
mkdir -p "$build/wine/drive_c"
printf 'Made by tools/wine-env.sh\n' > "$build/wine/.zorvane-prefix"
printf 'left by an interrupted start' > "$build/wine/drive_c/leftover"
status=0
( BUILD=$build; source "$ROOT/tools/wine-env.sh"; wine_environment; ensure_prefix ) >"$work/out" 2>&1 || status=$?
check_eq "ensure_prefix on its own unfinished prefix succeeds" "$status" 0
check "the leftover gone" test ! -e "$build/wine/drive_c/leftover"
check "the prefix made: system.reg and drive_c" test -f "$build/wine/system.reg" -a -d "$build/wine/drive_c/windows"
check "the prefix marked ready and as its own" test -f "$build/wine/.zorvane-ready" -a -f "$build/wine/.zorvane-prefix"
check "its virtual desktop set" grep -q '"Default"="1024x768"' "$build/wine/user.reg"

# --- tools/fuzz.sh check: a check-work folder it did not make ------------------------
# Refused before anything is built: nothing else appears in the fuzz build folder.
for kind in folder link file other-marker; do
  fuzz="$work/fuzz-$kind"
  mkdir -p "$fuzz"
  make_foreign "$kind" "$fuzz/check-work"
  before=$(tree_state "$fuzz")
  status=0
  ZORVANE_FUZZ_BUILD=$fuzz "$ROOT/tools/fuzz.sh" check >"$work/out" 2>&1 || status=$?
  check "fuzz.sh check refuses ${WHAT[$kind]} at $fuzz/check-work" test "$status" -ne 0
  check "the message names that place" grep -q "refusing to delete $fuzz/check-work" "$work/out"
  check_eq "the fuzz build folder left byte-identical" "$(tree_state "$fuzz")" "$before"
done
finish
