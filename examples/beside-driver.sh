#!/usr/bin/env bash
# Runs a program of the client API's users beside the fake measuring driver, in the test
# network (tests/netns/run-in-netns.sh): the driver is started with its options and its lines
# go to LOG; once it listens, the program runs; then the driver is stopped. The exit status is
# the program's (2 when the driver did not start).
#   beside-driver.sh DRIVER LOG [DRIVER-OPTION...] -- PROGRAM [ARGUMENT...]
set -euo pipefail
usage="usage: beside-driver.sh DRIVER LOG [DRIVER-OPTION...] -- PROGRAM [ARGUMENT...]"
[ $# -ge 4 ] || { echo "$usage" >&2; exit 2; }
driver=$1
log=$2
shift 2
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  options+=("$1")
  shift
done
[ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
shift

"$driver" "${options[@]}" >"$log" 2>&1 &
driver_pid=$!
trap 'kill "$driver_pid" 2>/dev/null || true; wait "$driver_pid" 2>/dev/null || true' EXIT

for _ in $(seq 100); do
  grep -q "data listening" "$log" && break
  kill -0 "$driver_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "data listening" "$log"; then
  echo "beside-driver.sh: the driver did not start:" >&2
  cat "$log" >&2
  exit 2
fi

status=0
"$@" || status=$?
exit "$status"
