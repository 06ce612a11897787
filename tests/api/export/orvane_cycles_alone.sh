#!/bin/sh
# The example program without a measuring driver, on every platform (the Windows build runs
# orvane_cycles.exe under wine, from a folder holding it and OrvaneAPI.dll alone). Every run
# works in a new folder and looks for no driver:
#   1. a wrong argument: the usage on standard error, nothing on standard output, status 2;
#   2. --settings-only without a file: default settings written, 3 markers and StreamAll saved
#      into an enciphered settings archive;
#   3. --settings-only --pose with that file: the settings loaded (still 3 markers), the pose
#      saved;
#   4. a file that is no settings archive: the client API's error message, status 1, the file
#      left as it was.
# A Windows program's line ends are CR LF.
#   orvane_cycles_alone.sh PROGRAM [RUNNER ...]      (RUNNER: the emulator that runs PROGRAM)
set -eu
program=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"
. "$(cd "$(dirname "$0")" && pwd)/package_support.sh"

# A Windows program runs from a folder holding only our files: the program and the DLL.
if [ -f "$(dirname "$program")/OrvaneAPI.dll" ]; then
  mkdir "$work/folder"
  cp "$program" "$(dirname "$program")/OrvaneAPI.dll" "$work/folder/"
  program=$work/folder/$(basename "$program")
fi

# run NAME STATUS [ARGUMENT...]: the program in $work/run; its lines in NAME.out and NAME.err.
run() {
  name=$1
  expected=$2
  shift 2
  status=0
  (cd "$work/run" && "$@") >"$work/$name.crlf" 2>"$work/$name.errcrlf" || status=$?
  tr -d '\r' <"$work/$name.crlf" >"$work/$name.out"
  tr -d '\r' <"$work/$name.errcrlf" >"$work/$name.err"
  [ "$status" -eq "$expected" ] || { cat "$work/$name.out" "$work/$name.err"; fail "$name: status $status, not $expected"; }
}
expect() {
  grep -q -x -F -- "$3" "$work/$1.$2" || { cat "$work/$1.out" "$work/$1.err"; fail "$1: no line '$3'"; }
}

run usage 2 "$@" "$program" --cycles 0
expect usage err "usage: orvane_cycles [--settings FILE] [--driver ADDRESS] [--cycles N] [--markers N] [--pose]"
[ ! -s "$work/usage.out" ] || { cat "$work/usage.out"; fail "usage: lines on standard output"; }

run defaults 0 "$@" "$program" --settings-only --settings cycles.lmx --markers 3 --mode StreamAll
expect defaults out "default settings written to cycles.lmx"
expect defaults out "settings saved to cycles.lmx"
expect defaults out "settings: marker positions, 3 markers, cycle period 66666 us, StreamAll"
# The client API keeps its settings files enciphered: hexadecimal text, read back below.
[ -s "$work/run/cycles.lmx" ] || fail "defaults: no settings file"
if tr -d '\r\n' <"$work/run/cycles.lmx" | grep -q '[^0-9A-F]'; then
  fail "defaults: the settings file is not an enciphered archive"
fi

run pose 0 "$@" "$program" --settings-only --settings cycles.lmx --pose
expect pose out "settings loaded from cycles.lmx"
expect pose out "settings saved to cycles.lmx"
expect pose out "settings: pose, 3 markers, cycle period 66666 us, StreamAll"

printf 'not a settings archive\n' >"$work/run/other.lmx"
cp "$work/run/other.lmx" "$work/other.before"
run other 1 "$@" "$program" --settings-only --settings other.lmx --markers 2
grep -q "^LoadSettings failed (error [0-9]*):" "$work/other.err" || { cat "$work/other.err"; fail "other: no failure"; }
grep -q "Error Codes: 35320:" "$work/other.err" || { cat "$work/other.err"; fail "other: no error message"; }
cmp -s "$work/other.before" "$work/run/other.lmx" || fail "other: the file was changed"
echo "usage, settings written and loaded, and the client API's error without a driver"
