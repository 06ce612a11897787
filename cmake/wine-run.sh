#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGUMENT ...]
# Runs a Windows program under wine in the given prefix, which scripts/test-windows.sh makes
# once per build directory. Wine's own messages stay off, and no Mono or Gecko installer is
# ever offered.
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
