#!/bin/sh
# Runs Fernlift without an argument and with two: each ends with 1, writes the usage on standard
# error and nothing on standard output. A Windows program's line ends are CR LF.
#   fernlift_usage.sh PROGRAM [RUNNER ...]      (RUNNER: the emulator that runs PROGRAM)
set -eu
program=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf ' -------- Fernlift v2.0.30.1 -------- \n\n usage: Fernlift <device>\n\n <device>: CONTROLLER or CAMERA.\n' >"$work/usage"
status=0
for arguments in "" "CONTROLLER CAMERA"; do
  # shellcheck disable=SC2086
  if "$@" "$program" $arguments >"$work/out" 2>"$work/err"; then
    code=0
  else
    code=$?
  fi
  tr -d '\r' <"$work/err" >"$work/err.lf"
  if [ "$code" -ne 1 ]; then
    echo "FAILED: Fernlift $arguments ended with $code, not 1"
    status=1
  fi
  if ! diff -u "$work/usage" "$work/err.lf"; then
    echo "FAILED: Fernlift $arguments: standard error is not the usage"
    status=1
  fi
  if [ -s "$work/out" ]; then
    echo "FAILED: Fernlift $arguments wrote on standard output:"
    cat "$work/out"
    status=1
  fi
done
[ "$status" -ne 0 ] || echo "usage on standard error, exit code 1"
exit "$status"
