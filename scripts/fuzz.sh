#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) in the sanitizer build (scripts/build.sh --sanitize,
# build/asan, clang) and runs each, printing execs, coverage and findings per target.
#   scripts/fuzz.sh [seconds] [target ...]   random search: each target from its seeds and the
#                                            inputs earlier runs found, for the given time
#                                            (default 60); all targets when none named
#   scripts/fuzz.sh --ci [target ...]        what CI runs: each target over its checked-in seeds,
#                                            then a fixed count of inputs from a fixed seed
# The CI run depends on nothing but the tree: it starts from the checked-in seeds alone (the
# inputs it finds are dropped), its random generator has a fixed seed, its length is a count of
# inputs, not a time, and its mutations never take values the target compared (addresses and
# clock readings among them). So the same tree always runs the same inputs, but for the few
# targets whose own paths follow the clock or a peer's timing, and gets the same verdict.
# Random searches for new findings are for people: scripts/fuzz.sh SECONDS.
# Environment: FUZZ_JOBS targets at once (default: the processor count); FUZZ_TIMEOUT seconds
# one input may take before it counts as a hang (default 10, in CI 120: only a real hang, never
# a loaded machine, may fail the gate); FUZZ_RUNS inputs per target in CI beyond the seeds
# (default: the target's own count, 2000 unless its CMakeLists says otherwise).
# Inputs a random search finds go to build/asan/fuzz/corpus/<target>; findings (crash-*,
# leak-*, timeout-*, oom-*) of the last run to build/asan/fuzz/findings/<target>. A finding,
# once mended, is checked in beside the target's seeds. Exits 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
seconds=60
ci=0
if [ "${1:-}" = "--ci" ]; then
  ci=1
  shift
elif [ -n "${1:-}" ] && [ "$1" -eq "$1" ] 2>/dev/null; then
  seconds=$1
  shift
fi
if [ $ci = 1 ]; then
  timeout=${FUZZ_TIMEOUT:-120}
else
  timeout=${FUZZ_TIMEOUT:-10}
fi

build=build/asan
scripts/build.sh --sanitize fuzzers
dir=$build/fuzz

mapfile -t targets < <(grep -v '^$' "$build/fuzz-targets.txt")
if [ $# -gt 0 ]; then
  wanted=" $* "
  selected=()
  for line in "${targets[@]}"; do
    name=${line%%$'\t'*}
    [[ $wanted == *" $name "* ]] && selected+=("$line")
  done
  targets=("${selected[@]}")
fi
count=${#targets[@]}
if [ "$count" -eq 0 ]; then
  echo "fuzz: no targets"
  exit 1
fi

if [ $ci = 1 ]; then
  echo "fuzz: $count targets over their seeds and a fixed exploration, $jobs at once"
else
  echo "fuzz: $count targets, $seconds s each, $jobs at once"
fi

run_target() {
  local name=$1 program=$2 seeds=$3 network=$4 runs=$5 dict=$6
  local corpus=$dir/corpus/$name findings=$dir/findings/$name log=$dir/logs/$name.log
  rm -rf "$findings"
  local args=(-timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/")
  if [ $ci = 1 ]; then
    # A working corpus of its own, empty: what earlier runs found never changes the inputs.
    corpus=$dir/ci-corpus/$name
    rm -rf "$corpus"
    local seedCount
    seedCount=$(find "$seeds" -type f | wc -l)
    # The count includes the seeds' own runs.
    # Inputs made from compared values would change with the addresses and times compared.
    args+=(-seed=1 -runs=$((seedCount + ${FUZZ_RUNS:-$runs})) -use_cmp=0 -use_memmem=0)
  else
    args+=(-max_total_time="$seconds")
  fi
  mkdir -p "$corpus" "$findings" "$dir/logs"
  [ -n "$dict" ] && args+=(-dict="$dict")
  # The working corpus comes first, so that new inputs go there and the seeds stay as checked in.
  local rc=0
  local run=("$program")
  [ "$network" = netns ] && run=(sh tests/netns/run-in-netns.sh "$program")
  # In CI without address randomisation, so that what an input covers never depends on where
  # the program's memory lies.
  [ $ci = 1 ] && run=(setarch "$(uname -m)" -R "${run[@]}")
  "${run[@]}" "${args[@]}" "$corpus" "$seeds" >"$log" 2>&1 || rc=$?
  local execs cov ft found
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  found=$(find "$findings" -type f | wc -l)
  local status=ok
  if [ $rc -ne 0 ] || [ "$found" -gt 0 ]; then
    status=FAILED
  fi
  printf '%-36s %-6s execs %-10s cov %-6s ft %-7s corpus %-6s findings %s\n' "$name" "$status" \
    "${execs:-?}" "${cov:-?}" "${ft:-?}" "$(find "$corpus" -type f | wc -l)" "$found"
  if [ $status = FAILED ]; then
    echo "  log: $log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz check failed|.*runtime error)' "$log" | head -5 | sed 's/^/  /'
    return 1
  fi
}

results=$dir/logs/results.txt
mkdir -p "$dir/logs"
: >"$results"
running=0
for line in "${targets[@]}"; do
  IFS=$'\t' read -r name program seeds network runs dict <<<"$line"
  ( if run_target "$name" "$program" "$seeds" "$network" "$runs" "${dict:-}"; then echo pass >>"$results"; else echo fail >>"$results"; fi ) &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

passed=$(grep -c pass "$results" || true)
failed=$(grep -c fail "$results" || true)
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
