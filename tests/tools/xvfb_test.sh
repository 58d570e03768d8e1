#!/usr/bin/env bash
# Runs that start at the same moment never share a display: start_xvfb (wine-env.sh)
# in several runs released together, each of which must end up on a display of its
# own that its own Xvfb serves. Ownership is read from the kernel: the display's
# listening socket (@/tmp/.X11-unix/X<n> in /proc/net/unix) is one of that Xvfb's
# open files; and an X client reaches the display.
#   xvfb_test.sh BUILD_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$1
source "$ROOT/tests/tools/check.sh"
RUNS=${ZORVANE_XVFB_RUNS:-3}

work=$(mktemp -d "$BUILD/xvfb-test.XXXXXX")
runs=()
cleanup() {
  touch "$work/stop"
  for pid in "${runs[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Each run: waits for the start signal, starts its Xvfb, says which display and
# which process, then keeps the Xvfb until the test is done (or gone, stopped by a
# timeout) and stops it as the scripts do.
test_pid=$$
test_alive() { [ -d "$work" ] && kill -0 "$test_pid" 2>/dev/null; }
for i in $(seq "$RUNS"); do
  (
    source "$ROOT/tools/wine-env.sh"
    unset ZORVANE_DISPLAY
    while [ ! -e "$work/go" ] && test_alive; do sleep 0.005; done
    if start_xvfb 2>"$work/err.$i"; then echo "$DISPLAY $XVFB_PID" > "$work/run.$i"; else echo failed > "$work/run.$i"; fi
    while [ ! -e "$work/stop" ] && test_alive; do sleep 0.05; done
    if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID"; wait "$XVFB_PID" || true; fi
  ) &
  runs+=($!)
done
sleep 0.3  # every run waiting at the start line
touch "$work/go"
for _ in $(seq 600); do
  [ "$(find "$work" -name 'run.*' | wc -l)" -eq "$RUNS" ] && break
  sleep 0.05
done

# The inode of the listening abstract socket a display's server binds.
socket_inode() { awk -v path="@/tmp/.X11-unix/X${1#:}" '$8 == path && $4 == "00010000" { print $7; exit }' /proc/net/unix; }
# Whether a process holds a socket among its open files.
holds_socket() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q "socket:\[$2\]"; }
x_client_reaches() { xdpyinfo -display "$1" >/dev/null 2>&1; }

displays=()
for i in $(seq "$RUNS"); do
  read -r display pid < "$work/run.$i" || true
  if [ "${display:-failed}" = failed ]; then fail "run $i: start_xvfb failed: $(cat "$work/err.$i")"; continue; fi
  displays+=("$display")
  check "run $i: its Xvfb (pid $pid) is alive" kill -0 "$pid"
  check_eq "run $i: that process is Xvfb for $display" \
    "$(tr '\0' ' ' < "/proc/$pid/cmdline" | awk '{ print $1, $2 }')" "Xvfb $display"
  inode=$(socket_inode "$display")
  check "run $i: $display has a listening socket" test -n "$inode"
  check "run $i: the socket of $display belongs to its own Xvfb" holds_socket "$pid" "${inode:-none}"
  check "run $i: an X client reaches $display" x_client_reaches "$display"
done
check_eq "every run started" "${#displays[@]}" "$RUNS"
check_eq "no two runs on one display" "$(printf '%s\n' "${displays[@]}" | sort -u | wc -l)" "$RUNS"
finish
