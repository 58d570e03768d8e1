#!/usr/bin/env bash
# Every file function the program calls with a path takes it through base::WidePath,
# which gives a path of MAX_PATH characters or more its "\\?\" form: no path widened
# with base::Widen goes straight into one. The sources to check: the folder given, or
# the repository's src.
set -euo pipefail
source "$(dirname "$0")/check.sh"
SRC=${1:-$(cd "$(dirname "$0")/../.." && pwd)/src}
FUNCTIONS='CreateFileW|GetFileAttributesW|GetFileAttributesExW|SetFileAttributesW|FindFirstFileW|FindFirstFileExW'
FUNCTIONS+='|DeleteFileW|MoveFileW|MoveFileExW|ReplaceFileW|CopyFileW|CopyFileExW|CreateDirectoryW|RemoveDirectoryW'
FUNCTIONS+='|GetLongPathNameW|GetShortPathNameW|SHCreateStreamOnFileEx|CreateHardLinkW|GetFileSecurityW'
found=$(grep -rnE "\b($FUNCTIONS)\([[:space:]]*(base::)?Widen\(" "$SRC" --include='*.cpp' --include='*.h' || true)
check_eq "file functions called with a path not in its long form" "$found" ""
finish
