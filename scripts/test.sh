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
# The CPU-bound tests no more than one per processor (scripts/ctest.sh).
scripts/ctest.sh "$variant"
