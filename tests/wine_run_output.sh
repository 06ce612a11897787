#!/bin/sh
# wine_run_output.sh PROGRAM RUNNER ...
# A program that fails under wine without a line of its own shows wine's reason: the example
# program, which imports OrvaneAPI.dll, run from a folder without that DLL ends with a code,
# and the runner (cmake/wine-run.sh) adds wine's lines on the DLL it did not find.
set -eu
program=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/"
status=0
(cd "$work" && "$@" "./$(basename "$program")" --cycles 0) >"$work/out" 2>"$work/err" || status=$?
fail() {
  echo "FAILED: $1"
  echo "standard output:"; cat "$work/out"
  echo "standard error:"; cat "$work/err"
  exit 1
}
[ "$status" -ne 0 ] || fail "the program ran without its DLL"
grep -q "^wine-run.sh: .* ended with $status; wine's own output:$" "$work/err" || fail "no heading of wine's lines"
grep -q "err:module:import_dll .*OrvaneAPI.dll" "$work/err" || fail "wine's line on the missing DLL is not shown"
echo "wine's lines shown for a program that ended with $status without its DLL"
