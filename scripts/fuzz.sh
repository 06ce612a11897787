#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang into build/fuzz and runs each over its seed
# corpus and then for the given time, printing execs, coverage and findings per target.
#   scripts/fuzz.sh [seconds] [target ...]   seconds per target (default 60); all targets when none named
#   scripts/fuzz.sh --ci                     what CI runs: a short run per target within a fixed budget
# Environment: FUZZ_JOBS targets at once (default: the processor count); FUZZ_TIMEOUT seconds
# one input may take before it counts as a hang (default 10; more on a heavily loaded machine).
# Inputs a run finds go to build/fuzz/corpus/<target>; findings (crash-*, leak-*, timeout-*,
# oom-*) of the last run to build/fuzz/findings/<target>. Exits 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
timeout=${FUZZ_TIMEOUT:-10}
seconds=60
ci=0
if [ "${1:-}" = "--ci" ]; then
  ci=1
  shift
elif [ -n "${1:-}" ] && [ "$1" -eq "$1" ] 2>/dev/null; then
  seconds=$1
  shift
fi

# clang and its runtime (libFuzzer and the sanitizers), besides what the build needs.
"$PWD/scripts/deps.sh"
fuzz_packages=(clang libclang-rt-dev)
missing=()
for p in "${fuzz_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! { apt-get update -q && apt-get install -y -q --no-install-recommends "${missing[@]}"; }; then
    if [ $ci = 1 ]; then
      echo "fuzz: clang could not be installed; the fuzz targets are skipped"
      exit 0
    fi
    exit 1
  fi
fi

dir=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK_FUZZ=ON \
  -DK_BUILD_TESTS=OFF -DK_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target fuzzers

mapfile -t targets < <(grep -v '^$' "$dir/fuzz-targets.txt")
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

# In CI every target runs its whole seed corpus first (libFuzzer's time limit never cuts it
# short) and then fuzzes briefly: up to 20 s, less when there are many, since the runs share
# a budget of about 2 minutes of wall time with FUZZ_JOBS at once; never below 5 s.
if [ $ci = 1 ]; then
  budget=120
  seconds=$(( budget * jobs / count ))
  [ "$seconds" -gt 20 ] && seconds=20
  [ "$seconds" -lt 5 ] && seconds=5
fi
echo "fuzz: $count targets, $seconds s each, $jobs at once"

run_target() {
  local name=$1 program=$2 seeds=$3 network=$4 dict=$5
  local corpus=$dir/corpus/$name findings=$dir/findings/$name log=$dir/logs/$name.log
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings" "$dir/logs"
  local args=(-max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$findings/")
  [ -n "$dict" ] && args+=(-dict="$dict")
  # The working corpus comes first, so that new inputs go there and the seeds stay as checked in.
  local rc=0
  local run=("$program")
  [ "$network" = netns ] && run=(sh tests/netns/run-in-netns.sh "$program")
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
  IFS=$'\t' read -r name program seeds network dict <<<"$line"
  ( if run_target "$name" "$program" "$seeds" "$network" "${dict:-}"; then echo pass >>"$results"; else echo fail >>"$results"; fi ) &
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
