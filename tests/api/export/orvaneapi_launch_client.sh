#!/bin/sh
# The launch client as a program of the library's users declares it from the guide: the listing
# docs/api.md shows after "<!-- api/export/KOrvaneAPILaunchClient.h -->" must be that header as
# it stands; a program that includes that listing (not the installed header) is built from the
# installed package alone and makes each of the interface's eleven calls beside the fake driver
# with two controllers, in the test network. Each call must answer as its name says: a
# declaration the library does not share calls other code than it names.
#   orvaneapi_launch_client.sh BUILD_DIR SOURCE_DIR GUIDE CXX_COMPILER DRIVER [LINKER_FLAGS]
set -eu
build=$1
source=$2
guide=$3
cxx=$4
driver=$5
flags=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/package_support.sh"

mkdir "$work/source"
guide_listing "$guide" api/export/KOrvaneAPILaunchClient.h >"$work/source/guide_declaration.h"
[ -s "$work/source/guide_declaration.h" ] || fail "the guide shows no listing of api/export/KOrvaneAPILaunchClient.h"
diff -u "$source/api/export/KOrvaneAPILaunchClient.h" "$work/source/guide_declaration.h" \
  || fail "the guide's listing is not api/export/KOrvaneAPILaunchClient.h"
cp "$here/launch_client/CMakeLists.txt" "$here/launch_client/main.cpp" "$work/source/"

install_package "$build" "$work/prefix" "$work"
[ -f "$work/prefix/include/OrvaneAPI/KOrvaneAPILaunchClient.h" ] || fail "the launch client's header is not installed"
build_against "$work/prefix" "$work/source" "$work/build" "$cxx" "$flags"

mkdir "$work/run"
(cd "$work/run" && bash "$source/examples/beside-driver.sh" "$driver" "$work/driver.log" \
  --controller C1001,192.0.2.11,K2001,192.0.2.21 --controller C1002,192.0.2.12,K2002,192.0.2.22 \
  -- "$work/build/launch_client_user") >"$work/out" 2>&1 || { cat "$work/out"; fail "the program failed"; }
cat >"$work/expected" <<'END'
register 0
controllers 2
controller 0 C1001 192.0.2.11 cameras 1 camera K2001 192.0.2.21
controller 1 C1002 192.0.2.12 cameras 1 camera K2002 192.0.2.22
launch C1002 0
launch controller 0 0
launch camera 1 0 0
launch controller 2 1 Error Codes: 35328
launch camera 0 1 1 Error Codes: 35330
END
diff -u "$work/expected" "$work/out" || fail "the calls' answers"
# The three requests reached the driver, each for its device: C1002 is controller 1.
grep -E "command received 28[23] " "$work/driver.log" | grep -o -E ": server [0-9]+ controller [0-9]+( camera [0-9]+)?" \
  | sed 's/^: server [0-9]* //' >"$work/requests"
printf 'controller 1\ncontroller 0\ncontroller 1 camera 0\n' | diff -u - "$work/requests" \
  || { cat "$work/driver.log"; fail "the requests the driver received"; }
echo "a program declaring the launch client from the guide made each call against $work/prefix"
