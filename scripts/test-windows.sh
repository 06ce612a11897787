#!/usr/bin/env bash
# Builds the Windows deliverables and tests (scripts/build-windows.sh) and runs the tests under
# wine, in a wine prefix of the build directory made once. Prints how many tests ran under wine
# and which tests stay on Linux, each with its reason.
#   scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-windows.sh

dir="build/windows"
export WINEPREFIX="$PWD/$dir/wine"
# No Mono or Gecko installer is ever offered: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's own messages stay off while the prefix and the server are made ready; each test's are
# kept by cmake/wine-run.sh and shown when the test's program fails or prints nothing.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the wine prefix $WINEPREFIX"
  WINEDEBUG=-all wineboot --init
  wineserver --wait
fi

# One wine server for the whole run, instead of one started and stopped per test (it may be
# running already).
wineserver --persistent 2>/dev/null || true
trap 'wineserver --kill 2>/dev/null || true' EXIT
# The first program of a server starts wine's own services; when many tests start at once
# before those run, one of them hangs until its time-out (every time in a fresh prefix). One
# program run alone first starts them.
WINEDEBUG=-all wine cmd /c exit >/dev/null 2>&1 || true

# Two tests per processor: much of a test's time under wine is starting and ending programs.
jobs=$(( $(nproc 2>/dev/null || echo 2) * 2 ))
status=0
# Now and then wine leaves a starting or ending program hanging: a test that runs out of time
# is run again (at most twice); a test that fails is not. The longest test takes about 10 s,
# so a minute and a half is a hang even on a loaded machine.
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 90 --repeat after-timeout:3 || status=$?

ran=$(ctest --test-dir "$dir" -N | sed -n 's/^Total Tests: //p')
echo "Windows tests: $ran ran under wine."
if [ -s "$dir/linux-only-tests.txt" ]; then
  echo "Left to Linux, each for its reason:"
  sed 's/^/  /' "$dir/linux-only-tests.txt"
fi
exit "$status"
