#!/usr/bin/env bash
# Builds every deliverable, the tests and the benchmarks, or only the targets named.
#   scripts/build.sh              optimised build in build/release
#   scripts/build.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build/asan,
#                                 with clang: the same build has the fuzz targets (fuzz/), every
#                                 source instrumented for them, so that one build serves both
#   scripts/build.sh [--sanitize] TARGET ...   only these targets
# Sources are compiled in batches (a unity build, cmake/Unity.cmake). A compiler warning fails
# the build (K_WARNINGS_AS_ERRORS).
set -euo pipefail
cd "$(dirname "$0")/.."

variant=release
cmake_args=(-DCMAKE_BUILD_TYPE=Release)
deps=()
if [ "${1:-}" = "--sanitize" ]; then
  variant=asan
  # Optimised a little: the tests and the fuzz targets run several times faster than without,
  # for little more compile time. Line tables only: the sanitizers' stack traces read no more,
  # and full debug information costs the build much time in the compiler and the linker.
  cmake_args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
              -DK_SANITIZE=ON -DK_FUZZ=ON -DK_BUILD_BENCH=OFF
              "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1")
  # clang and its runtime (libFuzzer and the sanitizers).
  deps=(clang libclang-rt-dev)
  shift
fi
cmake_args+=(-DCMAKE_UNITY_BUILD=ON -DK_WARNINGS_AS_ERRORS=ON)

"$PWD/scripts/deps.sh" "${deps[@]}"

# A compiler cache, where one is installed, shares objects between checkouts of the tree.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD"
  # The tests' precompiled header: without these ccache caches none of the sources that use it.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  cmake_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

dir="build/$variant"
cmake -S . -B "$dir" -G Ninja "${cmake_args[@]}"
if [ $# -gt 0 ]; then
  cmake --build "$dir" --target "$@"
else
  cmake --build "$dir"
fi
