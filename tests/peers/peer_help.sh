#!/bin/sh
# Each fake peer's program, asked for --help, prints its usage on standard output and ends with
# 0; given an option it does not know, it names it as unknown with its usage on standard error
# and ends with another code. The guide's section on the fake peers names every option each
# program's usage names, in the items of the section that name the program.
#   peer_help.sh GUIDE PROGRAM...
set -u
guide=$1
shift
failed=0
out=$(mktemp) err=$(mktemp) items=$(mktemp)
trap 'rm -f "$out" "$err" "$items"' EXIT
for program in "$@"; do
  name=$(basename "$program")
  # An item names the program as `NAME` or `NAME OPTIONS...`.
  awk -v named="\`$name[\` ]" '
    /^## Fake peers/ { inside = 1; next }
    /^## / { inside = 0 }
    !inside { next }
    /^- / { if (item ~ named) print item; item = $0; started = 1; next }
    started { item = item "\n" $0 }
    END { if (item ~ named) print item }' "$guide" >"$items"
  "$program" --help >"$out" 2>"$err"
  status=$?
  if [ $status -ne 0 ] || ! head -n 1 "$out" | grep -q "^usage: $name " || [ -s "$err" ]; then
    echo "$name --help: status $status, standard output:"; cat "$out"; echo "standard error:"; cat "$err"
    failed=1
  fi
  unnamed=$(grep -oE -- '(^|[^a-z0-9-])(-e|--[a-z][a-z0-9-]*)' "$out" | grep -oE -- '-e|--[a-z][a-z0-9-]*' | sort -u |
    awk 'NR == FNR { text = text $0 "\n"; next }
         text !~ ("(^|[^a-z0-9-])" $0 "([^a-z0-9-]|$)") { print }' "$items" -)
  for option in $unnamed; do
    echo "$name takes $option, which the fake peers' items of $(basename "$guide") that name it do not name"
    failed=1
  done
  "$program" --no-such-option >"$out" 2>"$err"
  status=$?
  if [ $status -eq 0 ] || ! grep -q "^usage: $name " "$err" || ! grep -q "unknown option --no-such-option" "$err"; then
    echo "$name --no-such-option: status $status, standard error:"; cat "$err"
    failed=1
  fi
done
exit $failed
