#!/usr/bin/env bash
# Cross-builds the Windows deliverables and their tests with mingw-w64 into build/windows
# (the client API's and the launcher's builds of the framework). Installs what is missing. A
# compiler warning fails the build (K_WARNINGS_AS_ERRORS).
# Third-party code comes from Debian only: zlib from libz-mingw-w64-dev, GoogleTest from
# /usr/src/googletest, and pugixml from Debian's source package, fetched through a deb-src entry
# for this machine's own suites in an apt directory private to the build.
#   scripts/build-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

"$PWD/scripts/deps.sh" mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 libz-mingw-w64-dev googletest dpkg-dev

dir="build/windows"
mkdir -p "$dir"

# pugixml's source package, of the version the machine's own suites carry, unpacked once.
src="$dir/third-party"
pugixml=$(find "$src" -maxdepth 1 -type d -name 'pugixml-*' 2>/dev/null | head -n 1 || true)
if [ -z "$pugixml" ]; then
  apt_dir="$PWD/$dir/apt"
  rm -rf "$apt_dir" "$src"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$src"
  : > "$apt_dir/sources.list"
  # The same suites as the machine's own entries, for sources instead of packages.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    sed -e 's/^Types:.*$/Types: deb-src/' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -n -e 's/^deb[[:space:]]/deb-src /p' "$f" >> "$apt_dir/sources.list"
  done
  apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=root"
  )
  apt-get -q "${apt_options[@]}" update
  (cd "$src" && apt-get -q "${apt_options[@]}" source pugixml)
  pugixml=$(find "$src" -maxdepth 1 -type d -name 'pugixml-*' | head -n 1)
fi

cmake_args=(
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw-w64.cmake"
  -DCMAKE_BUILD_TYPE=Release
  -DK_BUILD_BENCH=OFF
  -DCMAKE_UNITY_BUILD=ON
  -DK_WARNINGS_AS_ERRORS=ON
  -DK_PUGIXML_SOURCE_DIR="$PWD/$pugixml"
  # The Linux build, whose programs some Windows tests exchange files with.
  -DK_LINUX_BUILD_DIR="$PWD/build/release"
)
# A compiler cache, where one is installed, shares objects between checkouts of the tree.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD"
  # The tests' precompiled header: without these ccache caches none of the sources that use it.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  cmake_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$dir" -G Ninja "${cmake_args[@]}"
cmake --build "$dir" ${K_BUILD_JOBS:+-j "$K_BUILD_JOBS"}
