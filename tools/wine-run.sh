#!/usr/bin/env bash
# Runs a Windows executable under 64-bit Wine; the exit code passes through.
# tools/test.sh and tools/run.sh export the environment (prefix, display, locale);
# the defaults below let a single test exe run by hand after a test run.
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-${ZORVANE_BUILD:-$ROOT/build}/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export LC_ALL=${ZORVANE_LOCALE:-ru_RU.UTF-8}
source "$ROOT/tools/wine-bin.sh"
exec "$WINE" "$@"
