#!/bin/sh
# Each fake peer's program, asked for --help, prints its usage on standard output and ends with
# 0; given an option it does not know, it says so with its usage on standard error and ends
# with another code.
#   peer_help.sh PROGRAM...
set -u
failed=0
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for program in "$@"; do
  name=$(basename "$program")
  "$program" --help >"$out" 2>"$err"
  status=$?
  if [ $status -ne 0 ] || ! head -n 1 "$out" | grep -q "^usage: $name " || [ -s "$err" ]; then
    echo "$name --help: status $status, standard output:"; cat "$out"; echo "standard error:"; cat "$err"
    failed=1
  fi
  "$program" --no-such-option >"$out" 2>"$err"
  status=$?
  if [ $status -eq 0 ] || ! grep -q "^usage: $name " "$err"; then
    echo "$name --no-such-option: status $status, standard error:"; cat "$err"
    failed=1
  fi
done
exit $failed
