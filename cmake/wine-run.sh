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
#
# Now and then wine's loader cannot lay out the new process's memory: an address it must have
# at a fixed place is taken (address-space randomisation put a mapping there), and wine ends
# before the program's first line. That start says nothing of the program, so it is made again,
# at most WINE_RUN_STARTS times in all, each such start shown on standard error. A program that
# started and then failed keeps its verdict, and so does one wine cannot start for a reason that
# another start would not change (a DLL it does not find).
prefix=$1
shift
export WINEPREFIX="$prefix"
# Leading with -all also keeps Debian's wine from printing its hint about a missing 32-bit wine.
export WINEDEBUG="${WINEDEBUG:--all,err+all,fixme+all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
starts=${WINE_RUN_STARTS:-3}

# Wine's lines: its debug channels' ("0024:err:module:...", the thread and any other prefixes
# first, or none for what its loader prints before the first thread exists) and its loader's
# ("wine: ...").
wine_lines='^([0-9a-f.]+:)*(err|fixme|warn|trace):[a-z0-9_]+:|^wine: '
# What wine's loader prints when the process's memory could not be laid out.
layout_failed='failed to map the shared user data|virtual_alloc_first_teb|failed to reserve|c0000018'

work=$(mktemp -d) || exit 125
trap 'rm -rf "$work"' EXIT
mkfifo "$work/out" "$work/err" || exit 125

# One start of the program; its output as it comes, kept in out.txt and err.txt.
run() {
  tee "$work/out.txt" < "$work/out" &
  out=$!
  tee "$work/err.txt" < "$work/err" | grep --line-buffered -v -E "$wine_lines" >&2 &
  err=$!
  wine "$@" > "$work/out" 2> "$work/err"
  status=$?
  wait "$out" "$err"
}

# Whether the last start printed nothing but wine's own lines.
printed_nothing() {
  [ ! -s "$work/out.txt" ] && ! grep -q -v -E "$wine_lines" "$work/err.txt"
}

start=1
while :; do
  run "$@"
  if [ "$status" -eq 0 ] || [ "$start" -ge "$starts" ] || ! printed_nothing ||
     ! grep -E "$wine_lines" "$work/err.txt" | grep -q -E "$layout_failed"; then
    break
  fi
  start=$((start + 1))
  echo "wine-run.sh: wine could not start $1, its loader said:" >&2
  grep -E "$wine_lines" "$work/err.txt" | sed 's/^/  /' >&2
  echo "wine-run.sh: starting $1 again (start $start of $starts)" >&2
done

printed=yes
printed_nothing && printed=no
if [ "$status" -ne 0 ] || [ "$printed" = no ]; then
  if grep -q -E "$wine_lines" "$work/err.txt"; then
    echo "wine-run.sh: $1 ended with $status; wine's own output:" >&2
    grep -E "$wine_lines" "$work/err.txt" >&2
  elif [ "$printed" = no ]; then
    echo "wine-run.sh: $1 ended with $status and printed nothing, nor did wine" >&2
  fi
fi
exit "$status"
