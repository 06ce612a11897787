#!/usr/bin/env bash
# Repeats the test programs that talk across sockets and processes (the network layers, the
# probe's links, the measuring driver, the Corvel server and the launcher) while every processor
# is busy with another build, so that a test that races its peers or leans on the machine's
# speed fails here, and not once in a while in CI.
#   scripts/repeat-under-load.sh [--sanitize] [--repeat N] [REGEX]
# Builds the variant first (as scripts/test.sh does), then runs each matching test until it
# fails or has passed N times (default 20), two tests per processor, while the load builds the
# tree from scratch, again and again, one compiler per processor. Ends with ctest's verdict.
#   scripts/repeat-under-load.sh [--sanitize] --cpu-bound [--repeat N] [--cpus LIST]
# The tests that spend processor time (k_add_test ... CPU_BOUND) all together, as scripts/test.sh
# runs them, N times (default 5), pinned to the processors LIST (default 0,1: a 2-core machine)
# with two busy processes on the same processors; prints each round's times and each test's
# longest against its time-out. Ends failed if any round failed.
set -euo pipefail
cd "$(dirname "$0")/.."

variant=release
build_args=()
if [ "${1:-}" = "--sanitize" ]; then
  variant=asan
  build_args=(--sanitize)
  shift
fi
cpu_bound=
if [ "${1:-}" = "--cpu-bound" ]; then
  cpu_bound=1
  shift
fi
repeat=20
[ -n "$cpu_bound" ] && repeat=5
if [ "${1:-}" = "--repeat" ]; then
  repeat=$2
  shift 2
fi

scripts/build.sh "${build_args[@]}"

if [ -n "$cpu_bound" ]; then
  list=0,1
  if [ "${1:-}" = "--cpus" ]; then
    list=$2
    shift 2
  fi
  command -v taskset >/dev/null 2>&1 || "$PWD/scripts/deps.sh" util-linux
  # The busy processes run in a process group of their own, so that they end together.
  setsid bash -c 'taskset -c "$1" sh -c "while :; do :; done" & taskset -c "$1" sh -c "while :; do :; done" & wait' \
    busy "$list" &
  busy=$!
  log=$(mktemp /tmp/orvane-cpu-bound.XXXXXX)
  stop_busy() {
    kill -- "-$busy" 2>/dev/null || true
    wait "$busy" 2>/dev/null || true
    rm -f "$log"
  }
  trap stop_busy EXIT
  status=0
  for round in $(seq "$repeat"); do
    echo "round $round of $repeat: the CPU-bound tests on processors $list beside two busy processes"
    rc=0
    taskset -c "$list" scripts/ctest.sh "$variant" -L cpu_bound >"$log.out" 2>&1 || rc=$?
    grep -E 'Test +#|tests passed|Total Test time' "$log.out" | tee -a "$log"
    [ "$rc" -eq 0 ] || { status=1; grep -vE 'Test +#' "$log.out" | tail -n 40; }
    rm -f "$log.out"
  done
  # Each test's longest time of all rounds beside its time-out.
  echo "longest of $repeat rounds (time-out $(sed -n 's/^set(K_CPU_BOUND_TIMEOUT \([0-9]*\)).*/\1/p' tests/CMakeLists.txt) s):"
  sed -n 's/.*Test *#[0-9]*: \([^ ]*\) .*  \([0-9.]*\) sec$/\1 \2/p' "$log" |
    sort -k1,1 -k2,2nr | awk '$1 != last { printf "  %-40s %8.1f s\n", $1, $2; last = $1 }'
  exit "$status"
fi

programs=${1:-'net_object|socket|message_event|double_connection|network|router_helper|local_addresses|pc_link|sondrix|serif|timing_board$|probe_|driver|cycle_stream|orvane_api|corvel|fernlift_program'}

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

echo "repeating up to $repeat times under load ($cpus compilers): $programs"
scripts/ctest.sh "$variant" -R "$programs" --repeat "until-fail:$repeat"
