#!/bin/sh
# archive_exchange.sh WINDOWS_RUNNER WINDOWS_PROGRAM LINUX_PROGRAM
# A settings archive written by the Windows build (three-digit exponents) is read back by the
# Linux build with the same values, and the reverse. WINDOWS_RUNNER runs a Windows program
# (cmake/wine-run.sh with its prefix). Exits 77 (skipped) when the Linux build has no program.
set -eu
runner=$1
windows=$2
linux=$3
if [ ! -x "$linux" ]; then
  echo "no Linux build of archive_exchange at $linux: build the Linux tree first (scripts/build.sh)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Relative names: a Windows program sees this folder as its working directory.
$runner "$windows" write from-windows.xml
"$linux" check from-windows.xml 3
"$linux" write from-linux.xml
$runner "$windows" check from-linux.xml 2
echo "archives exchanged both ways"
