#!/usr/bin/env bash
# Builds the client API's library, installs it into build/release/examples/prefix, builds the
# example program from that install tree alone (examples/CMakeLists.txt) and runs it in a
# private test network beside the fake measuring driver with two controllers and their
# cameras (as root). The driver's lines stay in build/release/examples/driver.log.
#   examples/run.sh [ORVANE_CYCLES-OPTION...]     default: --cycles 5 --markers 4 --mode StreamAll
set -euo pipefail
cd "$(dirname "$0")/.."
"$PWD/scripts/deps.sh"

build=$PWD/build/release
work=$build/examples
cmake_args=(-DCMAKE_BUILD_TYPE=Release)
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD"
  cmake_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja "${cmake_args[@]}" >/dev/null
cmake --build "$build" --target OrvaneAPI measuring_driver
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S examples -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/build"

[ $# -gt 0 ] || set -- --cycles 5 --markers 4 --mode StreamAll
mkdir -p "$work/run"
cd "$work/run"
exec sh "$OLDPWD/tests/netns/run-in-netns.sh" bash "$OLDPWD/examples/beside-driver.sh" \
  "$build/tests/peers/measuring_driver" "$work/driver.log" \
  --controller C1001,192.0.2.11,K2001,192.0.2.21 --controller C1002,192.0.2.12,K2002,192.0.2.22 \
  -- "$work/build/orvane_cycles" "$@"
