#!/usr/bin/env bash
# Builds and runs every test.
#   scripts/test.sh               optimised build
#   scripts/test.sh --sanitize    AddressSanitizer + UndefinedBehaviorSanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh "$@"

variant=release
[ "${1:-}" = "--sanitize" ] && variant=asan

# Two tests per processor: most of a suite's time is tests waiting for their peers and time-outs.
jobs=$(( $(nproc 2>/dev/null || echo 2) * 2 ))
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "build/$variant" --output-on-failure -j "$jobs" --timeout 300
