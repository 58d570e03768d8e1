# Sourced by the script tests: a failed check is reported and counted, and the test
# ends with the count (CTest reads a non-zero exit as a failure).
FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }
# check "what" command...: the command must succeed.
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }
# check_eq "what" actual expected
check_eq() { if [ "$2" = "$3" ]; then echo "ok: $1"; else fail "$1: got '$2', expected '$3'"; fi; }
finish() {
  if [ "$FAILURES" -gt 0 ]; then echo "$FAILURES check(s) failed" >&2; exit 1; fi
  echo "all checks passed"
}

# tree_state PATH: what is at PATH, to compare before and after a script ran: a link's
# target, then every entry below a folder (type, mode, size, time, link target) and
# every file's SHA-256; a file's own.
tree_state() {
  local path=$1
  if [ -L "$path" ]; then echo "link to $(readlink "$path")"; fi
  if [ -d "$path" ]; then
    (cd "$path" && find . -printf '%y %m %s %T@ %l %p\n' | LC_ALL=C sort \
       && find . -type f -exec sha256sum {} + | LC_ALL=C sort)
  elif [ -e "$path" ]; then
    stat -c '%F %a %s %Y' "$path" && sha256sum < "$path"
  else
    echo "nothing"
  fi
}
