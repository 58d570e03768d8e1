#!/usr/bin/env bash
# Formats every C++ file of the repository in the house style (.clang-format).
#   tools/format.sh           rewrites the files that differ
#   tools/format.sh --check   changes nothing; lists the files that differ, fails if any
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
# The files git knows, so that build folders and fetched sources stay out.
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  differ=()
  for f in "${files[@]}"; do
    if ! clang-format --style=file "$f" | cmp -s - "$f"; then differ+=("$f"); fi
  done
  if [ ${#differ[@]} -gt 0 ]; then
    printf 'format: not in the house style (run tools/format.sh): %s\n' "${differ[@]}" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files in the house style"
else
  clang-format --style=file -i "${files[@]}"
fi
