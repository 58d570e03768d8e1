#!/usr/bin/env bash
# Fuzzing of the readers of outside data in a host build (clang, libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer); see fuzz/CMakeLists.txt.
#   tools/fuzz.sh bmp|jpeg|exif|header|settings SECONDS
#                                    fuzzes one reader that long (the long runs, by hand)
#   tools/fuzz.sh check [SECONDS]    the seed files as make_corpus writes them, every
#                                    committed corpus file through its reader, then a bounded
#                                    run of each from that corpus (default 5 s): the test
#                                    suite's part
#   tools/fuzz.sh corpus             writes the seed files of fuzz/corpus/ again
# The host build is ZORVANE_FUZZ_BUILD, by default the target build's folder with
# "-fuzz" appended (build-fuzz). A run's new inputs stay in the build
# (corpus-<reader>/); what it finds goes to findings/<reader>/. Every finding, once
# fixed, is copied into fuzz/corpus/<reader>/ under a name that says what it did.
# The check works in check-work/, made afresh each time and marked .zorvane-fuzz; a
# check-work/ without the marker is refused, never emptied.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/tools/own-folders.sh"
FUZZ_BUILD=${ZORVANE_FUZZ_BUILD:-${ZORVANE_BUILD:-$ROOT/build}-fuzz}
CORPUS="$ROOT/fuzz/corpus"
CHECK_WORK="$FUZZ_BUILD/check-work"
READERS="bmp jpeg exif header settings"
# Reports with function names and lines.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi

usage() { sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

build() {
  "$ROOT/tools/setup.sh" >/dev/null
  cmake -S "$ROOT/fuzz" -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$FUZZ_BUILD" "$@"
}

# Limits that make a blow-up a finding: one input taking longer than -timeout
# seconds, the process above -rss_limit_mb, one allocation above -malloc_limit_mb.
# The targets decode within budgets of a few MiB (fuzz_support.h), so
# anything far above that was asked for outside the budget. -max_len keeps the
# inputs short (libFuzzer would take the largest corpus file); a JPEG needs room
# for hundreds of scans.
options() {
  case "$1" in
    bmp)  echo "-timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=64 -max_len=8192" ;;
    jpeg) echo "-timeout=10 -rss_limit_mb=1536 -malloc_limit_mb=64 -max_len=32768" ;;
    # An APP1 segment holds at most 65,533 bytes.
    exif) echo "-timeout=10 -rss_limit_mb=512 -malloc_limit_mb=16 -max_len=65533" ;;
    # The header pre-check reads at most a megabyte; its inputs are whole files.
    header) echo "-timeout=10 -rss_limit_mb=512 -malloc_limit_mb=16 -max_len=16384" ;;
    # A key's text as the settings file gives it: at most 2,047 UTF-16 units.
    settings) echo "-timeout=10 -rss_limit_mb=512 -malloc_limit_mb=16 -max_len=8192" ;;
  esac
}

# Runs every committed corpus file of a reader once.
regress() {
  local reader=$1 files
  files=("$CORPUS/$reader"/*)
  echo "fuzz: $reader: ${#files[@]} corpus files"
  # shellcheck disable=SC2046
  "$FUZZ_BUILD/${reader}_fuzzer" $(options "$reader") "${files[@]}" >"$FUZZ_BUILD/regress-$reader.log" 2>&1 || {
    cat "$FUZZ_BUILD/regress-$reader.log" >&2
    echo "fuzz: $reader: a corpus file fails (above)" >&2
    return 1
  }
}

# Fuzzes a reader for the given seconds from its committed corpus and what earlier
# runs left in the work folder (default corpus-<reader>), and prints the executions
# reached.
run() {
  local reader=$1 seconds=$2 work=${3:-$FUZZ_BUILD/corpus-$1} findings="$FUZZ_BUILD/findings/$1" log status=0
  mkdir -p "$work" "$findings"
  log="$work.log"
  # shellcheck disable=SC2046
  "$FUZZ_BUILD/${reader}_fuzzer" $(options "$reader") -use_value_profile=1 -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$CORPUS/$reader" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 72 ]; then  # libFuzzer's code for an interrupted run
    echo "fuzz: $reader: interrupted after $(executions "$log") executions, no finding" >&2
    return 1
  fi
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzz: $reader: FINDING after $(executions "$log") executions; input in $findings/ (log: $log)" >&2
    return 1
  fi
  echo "fuzz: $reader: $(executions "$log") executions in ${seconds} s, no finding"
}

executions() { sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -n1; }

# The committed seed files are what make_corpus writes.
seeds_current() {
  local fresh="$CHECK_WORK/seeds" reader file stale=0
  mkdir -p "$fresh/bmp" "$fresh/jpeg" "$fresh/exif" "$fresh/settings"
  "$FUZZ_BUILD/make_corpus" "$fresh/bmp" "$fresh/jpeg" "$fresh/exif" "$fresh/settings"
  # The header pre-check's seeds are files kept as they are (the crafted files among them).
  for reader in bmp jpeg exif settings; do
    for file in "$fresh/$reader"/*; do
      if ! cmp -s "$file" "$CORPUS/$reader/$(basename "$file")"; then
        echo "fuzz: fuzz/corpus/$reader/$(basename "$file") is not what make_corpus writes (tools/fuzz.sh corpus)" >&2
        stale=1
      fi
    done
  done
  return $stale
}

case "${1:-}" in
  bmp|jpeg|exif|header|settings)
    [ $# -eq 2 ] && [[ $2 =~ ^[0-9]+$ ]] || usage
    build --target "$1_fuzzer"
    run "$1" "$2"
    ;;
  check)
    seconds=${2:-5}
    [[ $seconds =~ ^[0-9]+$ ]] || usage
    # From the committed corpus alone, so that the check does the same each time.
    own_folder_fresh "$CHECK_WORK" .zorvane-fuzz \
      "Made by tools/fuzz.sh check, which deletes and makes this folder again at each check." || exit 1
    build --target bmp_fuzzer --target jpeg_fuzzer --target exif_fuzzer --target header_fuzzer \
      --target settings_fuzzer --target make_corpus
    failed=0
    seeds_current || failed=1
    for reader in $READERS; do
      regress "$reader" || failed=1
      run "$reader" "$seconds" "$CHECK_WORK/corpus-$reader" || failed=1
    done
    exit $failed
    ;;
  corpus)
    build --target make_corpus
    mkdir -p "$CORPUS/exif" "$CORPUS/settings"
    "$FUZZ_BUILD/make_corpus" "$CORPUS/bmp" "$CORPUS/jpeg" "$CORPUS/exif" "$CORPUS/settings"
    echo "fuzz: seed files written to $CORPUS"
    ;;
  *) usage ;;
esac
