#!/bin/sh
# Installs the library from the build into a new prefix, builds a program of its users from the
# installed package alone (find_package(OrvaneAPI)) and runs it from a working directory that
# holds a broken library of the same name: the program finds the installed library by its run
# path. Also checks that the library offers its exported classes and the launcher's creation
# function, and nothing else.
#   orvaneapi_package.sh BUILD_DIR CONSUMER_SOURCE_DIR CXX_COMPILER VERSION [LINKER_FLAGS]
set -eu
build=$1
consumer=$2
cxx=$3
version=$4
flags=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/package_support.sh"

install_package "$build" "$work/prefix" "$work"
library=$(find "$work/prefix" -name libOrvaneAPI.so -type f)
build_against "$work/prefix" "$consumer" "$work/build" "$cxx" "$flags"
program="$work/build/orvaneapi_consumer"

runpath=$(readelf -d "$program" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
case ":$runpath:" in
  *":$(dirname "$library"):"*) ;;
  *) fail "run path '$runpath' does not name $(dirname "$library")" ;;
esac

mkdir "$work/cwd"
echo "not a library" >"$work/cwd/libOrvaneAPI.so"
(cd "$work/cwd" && env -u LD_LIBRARY_PATH "$program") >"$work/out" 2>&1 || { cat "$work/out"; fail "the program did not run"; }
printf 'drivers 1\nversion %s\ntemperature 1 error 92103\n' "$version" >"$work/expected"
diff -u "$work/expected" "$work/out" || fail "output"

# Every dynamic symbol is a member of an exported class or the launcher's creation function, and
# every exported class and the function are there.
classes="KOrvaneAPI KData KData6D KDataXYZ KDataCentroids KDataPixels KDataTemperatures KSettings KSystemInformation"
function=KOrvaneAPICreateLaunchClient
nm -D --defined-only -C "$library" | cut -d' ' -f3- >"$work/symbols"
pattern=$(echo "$classes" | sed 's/ /|/g')
grep -q -x "$function" "$work/symbols" || fail "$function is not exported"
if grep -v -x "$function" "$work/symbols" | grep -v -E "^($pattern)::" >"$work/others"; then
  cat "$work/others"
  fail "symbols of other classes are visible"
fi
for class in $classes; do
  grep -q "^$class::$class(" "$work/symbols" || fail "$class is not exported"
done
echo "installed, built and ran against $library"
