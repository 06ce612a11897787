#!/bin/sh
# What cmake --install lays out, as an integrator and a packager meet it (in the test network,
# where the installed Fernlift looks for a measuring driver):
#   - into a new prefix: Sondrix and Fernlift in bin/, the library beside Fernlift as it loads it,
#     the systemd unit sondrix@.service in lib/systemd/system naming the installed Sondrix, the
#     headers, the CMake package, the examples and the list of error codes (the build's own);
#   - the unit: an instance per port, started again whenever it ends, stopped with systemd's own
#     SIGTERM (which dumps the event log as SIGINT does), an [Install] section; checked with
#     systemd-analyze verify where systemd is installed;
#   - the installed programs run: Sondrix with a bad argument says why and ends with 1, Fernlift
#     without a Corvel server finds the library through bin/ (no driver: 2, not 8);
#   - with DESTDIR, as a package is built: the files under DESTDIR, the unit naming the prefix.
#   install_tree.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install"; }

for program in Sondrix Fernlift; do
  [ -x "$prefix/bin/$program" ] || fail "no bin/$program"
done
[ "$(readlink -f "$prefix/bin/libOrvaneAPI.so")" = "$(readlink -f "$prefix/lib/libOrvaneAPI.so")" ] \
  || fail "bin/libOrvaneAPI.so does not name lib/libOrvaneAPI.so"
for file in include/OrvaneAPI/KOrvaneAPI.h include/OrvaneAPI/KOrvaneAPILaunchClient.h \
            lib/cmake/OrvaneAPI/OrvaneAPIConfig.cmake \
            share/doc/OrvaneAPI/examples/CMakeLists.txt share/doc/OrvaneAPI/examples/first_cycles.cpp \
            share/doc/OrvaneAPI/examples/buffered_cycles.cpp \
            share/doc/OrvaneAPI/examples/orvane_cycles.cpp; do
  [ -f "$prefix/$file" ] || fail "no $file"
done
cmp "$prefix/share/doc/OrvaneAPI/api-errors.md" "$build/api/api-errors.md" || fail "the installed error list is not the build's"

unit=$prefix/lib/systemd/system/sondrix@.service
[ -f "$unit" ] || fail "no lib/systemd/system/sondrix@.service"
for line in "ExecStart=$prefix/bin/Sondrix %i" "Restart=always" "[Install]" \
            "WantedBy=multi-user.target" "WorkingDirectory=%S/sondrix/%i"; do
  grep -q -x -F "$line" "$unit" || { cat "$unit"; fail "the unit has no line '$line'"; }
done
! grep -q '^KillSignal=' "$unit" || { cat "$unit"; fail "the unit stops Sondrix with another signal than SIGTERM"; }
if command -v systemd-analyze >/dev/null 2>&1; then
  # An instance of the template, as systemctl enable sondrix@0 makes one.
  mkdir "$work/units"
  cp "$unit" "$work/units/"
  ln -s sondrix@.service "$work/units/sondrix@0.service"
  systemd-analyze verify "$work/units/sondrix@0.service" >"$work/verify.log" 2>&1 \
    || { cat "$work/verify.log"; fail "systemd-analyze verify"; }
  [ ! -s "$work/verify.log" ] || { cat "$work/verify.log"; fail "systemd-analyze verify warned"; }
  echo "the unit passes systemd-analyze verify"
else
  echo "skipped: systemd-analyze verify (no systemd-analyze here)"
fi

# The installed programs.
status=0
"$prefix/bin/Sondrix" 3 >"$work/sondrix.out" 2>"$work/sondrix.err" || status=$?
[ "$status" -eq 1 ] || fail "Sondrix 3: status $status, not 1"
grep -q "^Sondrix: ends with 1: bad arguments (\"3\"); usage: Sondrix 0|1|2" "$work/sondrix.err" \
  || { cat "$work/sondrix.err"; fail "Sondrix 3: no usage line"; }
status=0
(cd "$work" && "$prefix/bin/Fernlift" CONTROLLER) >"$work/fernlift.out" 2>&1 || status=$?
[ "$status" -eq 2 ] || { cat "$work/fernlift.out"; fail "Fernlift CONTROLLER without server or driver: status $status, not 2"; }
grep -q "^Error: Failed to connect to Corvel v27" "$work/fernlift.out" \
  || { cat "$work/fernlift.out"; fail "Fernlift did not take the client API's road"; }

# As a package is built: everything under DESTDIR, the unit naming the program where the package
# puts it.
DESTDIR=$work/stage cmake --install "$build" --prefix /usr >"$work/stage.log" 2>&1 || { cat "$work/stage.log"; fail "install with DESTDIR"; }
[ -x "$work/stage/usr/bin/Sondrix" ] || fail "DESTDIR: no usr/bin/Sondrix"
grep -q -x -F "ExecStart=/usr/bin/Sondrix %i" "$work/stage/usr/lib/systemd/system/sondrix@.service" \
  || fail "DESTDIR: the unit does not name /usr/bin/Sondrix"
[ -L "$work/stage/usr/bin/libOrvaneAPI.so" ] || fail "DESTDIR: no usr/bin/libOrvaneAPI.so"
echo "installed: programs, unit, library, headers, package, examples and error list"
