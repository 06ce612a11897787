#!/usr/bin/env bash
# Repeats the test programs that talk across sockets and processes (the network layers, the
# probe's links, the measuring driver, the Corvel server and the launcher) while every processor
# is busy with another build, so that a test that races its peers or leans on the machine's
# speed fails here, and not once in a while in CI.
#   scripts/repeat-under-load.sh [--sanitize] [--repeat N] [REGEX]
# Builds the variant first (as scripts/test.sh does), then runs each matching test until it
# fails or has passed N times (default 20), two tests per processor, while the load builds the
# tree from scratch, again and again, one compiler per processor. Ends with ctest's verdict.
set -euo pipefail
cd "$(dirname "$0")/.."

variant=release
build_args=()
if [ "${1:-}" = "--sanitize" ]; then
  variant=asan
  build_args=(--sanitize)
  shift
fi
repeat=20
if [ "${1:-}" = "--repeat" ]; then
  repeat=$2
  shift 2
fi
programs=${1:-'net_object|socket|message_event|double_connection|network|router_helper|local_addresses|pc_link|sondrix|serif|timing_board$|probe_|driver|cycle_stream|orvane_api|corvel|fernlift_program'}

scripts/build.sh "${build_args[@]}"

cpus=$(nproc 2>/dev/null || echo 2)
scratch=$(mktemp -d /tmp/orvane-load.XXXXXX)
# The load runs in a process group of its own, so that it ends with everything it started.
setsid bash -c '
  while :; do
    rm -rf "$1/build"
    cmake -S . -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null 2>&1 || exit 1
    cmake --build "$1/build" -j "$2" >/dev/null 2>&1 || true
  done' load "$scratch" "$cpus" &
load=$!
stop_load() {
  kill -- "-$load" 2>/dev/null || true
  wait "$load" 2>/dev/null || true
  rm -rf "$scratch"
}
trap stop_load EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
echo "repeating up to $repeat times under load ($cpus compilers): $programs"
ctest --test-dir "build/$variant" -R "$programs" --repeat "until-fail:$repeat" -j $((cpus * 2)) \
  --timeout 300 --output-on-failure
