#!/bin/sh
# The guide's list of error codes (docs/api-errors.md) is the one the library's registry gives:
# the list program of the build writes it anew, and the two must be the same.
#   error_list.sh LIST_PROGRAM VERSION GUIDE_LIST
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" "$2" "$work/api-errors.md"
if ! diff -u "$3" "$work/api-errors.md" >"$work/diff"; then
  head -40 "$work/diff"
  echo "FAILED: $3 is not the registry's list; write it anew with: $1 $2 $3" >&2
  exit 1
fi
echo "the guide's list of $(grep -c '^| [0-9]' "$3") error codes is the registry's"
