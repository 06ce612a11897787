#!/usr/bin/env bash
# Runs the tests of a build as scripts/test.sh does, with more arguments for ctest if given:
#   scripts/ctest.sh release|asan [CTEST ARGUMENT ...]
# Two tests per processor, since most of a suite's time is waiting; each test has 300 s but
# the CPU-bound ones (k_add_test ... CPU_BOUND), which have their own time-out and of which no
# more run at once than there are processors: CTest hands each one slot of the "processors"
# resource, which has one slot per processor that this process may run on.
set -euo pipefail
cd "$(dirname "$0")/.."

dir="build/$1"
shift
cpus=$(nproc 2>/dev/null || echo 2)
spec="$PWD/$dir/processors.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"processors": [{"id": "0", "slots": %d}]}]}\n' \
  "$cpus" >"$spec"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec ctest --test-dir "$dir" --output-on-failure -j $((cpus * 2)) --timeout 300 --resource-spec-file "$spec" "$@"
