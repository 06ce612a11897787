#!/usr/bin/env bash
# Runs the launcher against the fake Corvel server in a private test network (as root): builds
# Fernlift, the client API's library and the fake peers, copies Fernlift into a directory of
# its own (build/release/fernlift), starts the fake Corvel server and runs
# "Fernlift DEVICE", printing the server's lines, Fernlift's output and its exit code.
#   scripts/run-fernlift.sh [DEVICE] [corvel_server option ...]     (DEVICE: CONTROLLER by default)
#   scripts/run-fernlift.sh --api [DEVICE]
# --api runs without a Corvel server: after its 5 s search Fernlift takes the client API,
# loaded from beside it, and the fake measuring driver answers. The server's options
# (corvel_server --help) make it refuse or ignore a request or describe another installation,
# e.g. --describe fail, --description two-devices, --document FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--inside" ]; then
  scripts/build.sh Fernlift OrvaneAPI corvel_server measuring_driver
  exec sh tests/netns/run-in-netns.sh --hostname fernlift-pc "$PWD/scripts/run-fernlift.sh" --inside "$PWD/build/release" "$@"
fi

build=$2
shift 2
api=0
if [ "${1:-}" = "--api" ]; then
  api=1
  shift
fi
device=${1:-CONTROLLER}
[ $# -gt 0 ] && shift

# Fernlift in a directory of its own, the library beside it only for the client API's road.
work=$build/fernlift
rm -rf "$work"
mkdir -p "$work"
cp "$build/launcher/Fernlift" "$work/"
[ $api = 1 ] && cp "$build/api/libOrvaneAPI.so" "$work/"

pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

if [ $api = 1 ]; then
  echo "== The fake measuring driver (C1001 at 192.0.2.11, its camera K2001 at 192.0.2.21), no Corvel server"
  "$build/tests/peers/measuring_driver" --controller C1001,192.0.2.11,K2001,192.0.2.21 \
    > >(sed -u 's/^/  driver  /') 2>&1 &
else
  echo "== The fake Corvel server $*"
  "$build/tests/peers/corvel_server" "$@" > >(sed -u 's/^/  server  /') 2>&1 &
fi
pid=$!
sleep 1

echo "== $work/Fernlift $device"
status=0
(cd "$work" && ./Fernlift "$device") > >(sed -u 's/^/  output  /') 2> >(sed -u 's/^/  error   /') || status=$?
sleep 0.5
echo "== Fernlift ended with $status"
