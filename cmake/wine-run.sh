#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGUMENT ...]
# Runs a Windows program under wine in the given prefix, which scripts/test-windows.sh makes
# once per build directory, and ends with the program's exit code. No Mono or Gecko installer
# is ever offered.
#
# The program's output passes through as it comes. Wine's own messages (its loader's, and its
# errors and fixmes) are held apart and printed after the program only when it failed or
# printed nothing: a program whose libraries wine cannot load, for one, ends with a code and
# no line of its own, and wine's lines are then all that tells why. A program that ends with a
# code on purpose, and wine silent, gets no line added.
prefix=$1
shift
export WINEPREFIX="$prefix"
# Leading with -all also keeps Debian's wine from printing its hint about a missing 32-bit wine.
export WINEDEBUG="${WINEDEBUG:--all,err+all,fixme+all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# Wine's lines: its debug channels' ("0024:err:module:...", the thread and any other prefixes
# first) and its loader's ("wine: ...").
wine_lines='^([0-9a-f.]+:)+(err|fixme|warn|trace):|^wine: '

work=$(mktemp -d) || exit 125
trap 'rm -rf "$work"' EXIT
mkfifo "$work/out" "$work/err" || exit 125
tee "$work/out.txt" < "$work/out" &
out=$!
tee "$work/err.txt" < "$work/err" | grep --line-buffered -v -E "$wine_lines" >&2 &
err=$!

wine "$@" > "$work/out" 2> "$work/err"
status=$?
wait "$out" "$err"

printed=yes
if [ ! -s "$work/out.txt" ] && ! grep -q -v -E "$wine_lines" "$work/err.txt"; then
  printed=no
fi
if [ "$status" -ne 0 ] || [ "$printed" = no ]; then
  if grep -q -E "$wine_lines" "$work/err.txt"; then
    echo "wine-run.sh: $1 ended with $status; wine's own output:" >&2
    grep -E "$wine_lines" "$work/err.txt" >&2
  elif [ "$printed" = no ]; then
    echo "wine-run.sh: $1 ended with $status and printed nothing, nor did wine" >&2
  fi
fi
exit "$status"
