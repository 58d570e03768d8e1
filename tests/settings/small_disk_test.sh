#!/usr/bin/env bash
# Mounts a tmpfs of a few pages, runs the settings updates' full-disk tests on it under
# Wine, and unmounts it. A mount that fails fails the test, with the reason: the
# full-disk cases must never pass by not running.
#   small_disk_test.sh EMULATOR UNIT_TESTS_EXE MOUNT_FOLDER
set -euo pipefail
emulator=$1 exe=$2 folder=$3

mkdir -p "$folder"
if mountpoint -q "$folder"; then umount "$folder"; fi
if ! mount -t tmpfs -o size=64k,mode=0777 zorvane-small-disk "$folder"; then
  echo "settings_small_disk: FAILED to mount a 64 KiB tmpfs at $folder (this needs root or CAP_SYS_ADMIN);" >&2
  echo "settings_small_disk: the full-disk tests of the settings file did NOT run" >&2
  exit 1
fi
trap 'umount "$folder" 2>/dev/null || umount -l "$folder"' EXIT

output=$(ZORVANE_SMALL_DISK="Z:${folder//\//\\}" "$emulator" "$exe" --gtest_filter='SmallDiskTest.*' 2>&1) || {
  echo "$output"
  exit 1
}
echo "$output"
# Every case ran: none skipped, and some passed.
if grep -q '\[  SKIPPED \]' <<<"$output" || ! grep -q '\[  PASSED  \] [1-9]' <<<"$output"; then
  echo "settings_small_disk: the full-disk tests did not all run" >&2
  exit 1
fi
