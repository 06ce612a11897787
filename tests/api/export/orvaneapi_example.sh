#!/bin/sh
# The example programs of examples/, as their users build them: the library installed into a
# new prefix, the examples built from the install tree alone as a project of their own, then run
# in the test network beside the fake measuring driver with two controllers:
#   0. the guide's first program (first_cycles.cpp, which the guide shows as it is): ten new
#      cycles, each with its first marker where the driver put it; and its buffered measurement
#      (buffered_cycles.cpp, shown as it is too): the buffer's lines of Initialise, then every
#      cycle the driver buffered, in order, each marker where the driver put it;
#   1. without a settings file: default settings written, 3 markers and StreamAll saved, 3 cycles of marker
#      positions with the devices' states and serial numbers, stop and shut-down;
#   2. with --pose: the saved settings loaded (still 3 markers), 2 cycles of poses;
#   3. in the default settings' mode, StreamLatest, where NextCycle also succeeds with no new
#      cycle: only new cycles are printed as cycles, never the empty view of none;
#   4. without a driver: the client API's error message and exit status 1;
#   5. the runs that look for no driver (orvane_cycles_alone.sh, which the Windows build runs
#      under wine).
# The positions and poses are the fake driver's: marker m of controller c in cycle n at
# (n, m, c), the pose's translation (n, c, 1), its rotation 90 degrees about z (the quaternion
# (0, 0, 0.7071, 0.7071)) and its zone c.
#   orvaneapi_example.sh BUILD_DIR EXAMPLES_DIR GUIDE CXX_COMPILER DRIVER [LINKER_FLAGS]   (in the test network)
set -eu
build=$1
examples=$2
guide=$3
cxx=$4
driver=$5
flags=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/package_support.sh"

# The guide shows each listing as the file is: the fenced block after the line that names it.
for listing in first_cycles buffered_cycles; do
  guide_listing "$guide" "examples/$listing.cpp" >"$work/$listing.listing"
  diff -u "$examples/$listing.cpp" "$work/$listing.listing" || fail "the guide's listing is not examples/$listing.cpp"
done

install_package "$build" "$work/prefix" "$work"
build_against "$work/prefix" "$examples" "$work/build" "$cxx" "$flags"
program=$work/build/orvane_cycles

# run NAME [OPTION...]: the example beside the driver (with $buffered cycles in its buffer), in
# the working directory $work/run.
mkdir "$work/run"
buffered=0
run() {
  name=$1
  shift
  (cd "$work/run" && bash "$examples/beside-driver.sh" "$driver" "$work/$name.driver" \
    --controller C1001,192.0.2.11,K2001,192.0.2.21 --controller C1002,192.0.2.12,K2002,192.0.2.22 \
    --buffered-cycles "$buffered" -- "$program" "$@") >"$work/$name.out" 2>&1 \
    || { cat "$work/$name.out"; fail "$name: the example failed"; }
}
expect() {
  grep -q -x -F -- "$2" "$work/$1.out" || { cat "$work/$1.out"; fail "$1: no line '$2'"; }
}
# count NAME PATTERN N: N lines match.
count() {
  found=$(grep -c -E -- "$2" "$work/$1.out" || true)
  [ "$found" -eq "$3" ] || { cat "$work/$1.out"; fail "$1: $found lines '$2', not $3"; }
}

# The first program: ten new cycles, numbered upwards, each marker where the driver put it.
program=$work/build/first_cycles
run first
count first '^cycle [0-9]+: marker 0 at \([0-9]+\.000, 0\.000, 0\.000\)$' 10
awk -F'[ :(,]+' '/^cycle / { if ($2 <= last || $6 != $2 ".000") { print; bad = 1 } last = $2 }
     END { exit bad }' "$work/first.out" || fail "first: cycles that are not new, or not the driver's"

# The buffered measurement: Initialise's three lines for each controller's buffer, the count,
# then the buffered cycles 1 to 5 in turn.
program=$work/build/buffered_cycles
buffered=5
run buffered
count buffered '^memory allocated for buffer \(kB\): [0-9]+$' 2
count buffered '^encoded cycle size \(bytes\) +: [0-9]+$' 2
count buffered '^cycleDataBuffer size \(cycles\) +: [0-9]+$' 2
expect buffered "5 buffered cycles"
count buffered '^cycle [0-9]+: marker 0 at \([0-9]+\.000, 0\.000, 0\.000\)$' 5
awk -F'[ :(,]+' '/^cycle / { if ($2 != last + 1 || $6 != $2 ".000") { print; bad = 1 } last = $2 }
     END { exit bad || last != 5 }' "$work/buffered.out" || fail "buffered: not the driver's cycles 1 to 5 in turn"
buffered=0
program=$work/build/orvane_cycles

run markers --cycles 3 --markers 3 --mode StreamAll
expect markers "default settings written to settings.lmx"
expect markers "settings saved to settings.lmx"
expect markers "settings: marker positions, 3 markers, cycle period 66666 us, StreamAll"
expect markers "controller 0 C1001 Running, camera K2001 Running"
expect markers "controller 1 C1002 Running, camera K2002 Running"
expect markers "measuring"
count markers '^cycle [0-9]+$' 3
count markers '^  controller 0 C1001 [A-Za-z-]+, camera K2001 [A-Za-z-]+$' 3
count markers '^    marker [0-2] ' 18
expect markers "stopped"
expect markers "shut down"
# Every position is the driver's for its cycle, marker and controller.
awk '/^cycle / { n = $2; c = -1 }
     /^  controller / { c = $2 }
     /^    marker / { gsub(/[(),]/, ""); if ($3 != n || $4 != $2 || $5 != c) { print; bad = 1 } }
     END { exit bad }' "$work/markers.out" || fail "markers: positions that are not the driver's"
grep -q "command received 277 shutdown" "$work/markers.driver" || fail "markers: no shut-down reached the driver"

run pose --cycles 2 --pose
expect pose "settings loaded from settings.lmx"
expect pose "settings: pose, 3 markers, cycle period 66666 us, StreamAll"
count pose '^cycle [0-9]+$' 2
count pose '^    pose translation ' 4
awk '/^cycle / { n = $2; c = -1 }
     /^  controller / { c = $2 }
     /^    pose translation / { gsub(/[(),]/, "")
       if ($3 != n || $4 != c || $5 != 1 || $7 != 0 || $8 != 0 || $9 != "0.7071" || $10 != "0.7071" || $12 != c) { print; bad = 1 } }
     END { exit bad }' "$work/pose.out" || fail "pose: poses that are not the driver's"

# The default settings' mode: the calls that bring no new cycle are counted, never printed as a
# cycle; every cycle printed is new and the driver's.
run latest --settings latest.lmx --cycles 4 --markers 2
expect latest "settings: marker positions, 2 markers, cycle period 66666 us, StreamLatest"
count latest '^cycle [0-9]+$' 4
count latest '^cycle 0$' 0
awk '/^cycle / { if ($2 <= last) { print; bad = 1 } last = $2; n = $2; c = -1 }
     /^  controller / { c = $2 }
     /^    marker / { gsub(/[(),]/, ""); if ($3 != n || $4 != $2 || $5 != c) { print; bad = 1 } }
     /^no new cycle in [0-9]+ calls$/ { next }
     END { exit bad }' "$work/latest.out" || fail "latest: cycles that are not new, or not the driver's"

# Without a driver: the message of the failure and status 1.
status=0
(cd "$work/run" && "$program" --cycles 1) >"$work/alone.out" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$work/alone.out"; fail "alone: status $status, not 1"; }
grep -q "^RegisterWithDriver failed (error [0-9]*):" "$work/alone.out" || { cat "$work/alone.out"; fail "alone: no failure"; }
grep -q "Error Codes: 35300:" "$work/alone.out" || { cat "$work/alone.out"; fail "alone: no error message"; }
sh "$here/orvane_cycles_alone.sh" "$program" >"$work/alone-runs.out" 2>&1 || { cat "$work/alone-runs.out"; fail "the runs without a driver"; }
echo "built from the install tree and ran beside the fake driver"
