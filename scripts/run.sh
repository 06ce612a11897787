#!/usr/bin/env bash
# The simulated installation: builds the probe process Sondrix and the fake peers, then runs,
# in a private test network (tests/netns/run-in-netns.sh, as root) with a /tmp of its own:
#   the serial-interface daemon with a timing board and a touch probe behind it (/tmp/serif),
#   the measuring driver's configuration service (225.0.0.37:10000),
#   the application PC (TCP 50012),
#   and "Sondrix 0" with a settings file in a working directory of its own.
# Then it presses a probe button, sends a beeper command from the PC, kills the daemon and
# starts it again (Sondrix ends with 1, and the script, as its supervisor, starts it again) and
# ends Sondrix with SIGINT, printing what each program sees as readable lines.
#   scripts/run.sh            the whole run (about 4 s after the build on a machine with little
#                             else running, up to 10 s on a busy one: README)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--inside" ]; then
  scripts/build.sh Sondrix fake_serif_daemon fake_config_service fake_application_pc
  exec sh tests/netns/run-in-netns.sh --private-tmp "$PWD/scripts/run.sh" --inside "$PWD/build/release"
fi

build=$2
sondrix=$build/probe/Sondrix
peers=$build/tests/peers
# Kept after the run, for reading every line.
work=$build/installation
rm -rf "$work"
logs=$work/logs
mkdir -p "$logs"
. scripts/started-processes.sh

say() {
  printf '\n== %s\n' "$*"
}

# start NAME SHOWN-LINES PROGRAM ARGUMENT...: runs the program with its standard input on a
# fifo (written through "to NAME"), every line kept in $logs/NAME and those matching the
# pattern SHOWN-LINES printed with the program's name in front; its process id in pid_NAME.
# A program started again under the same name reads the same fifo and adds to the same lines.
start() {
  local name=$1 shown=$2
  shift 2
  [ -p "$work/$name.in" ] || mkfifo "$work/$name.in"
  # Shown before it is kept, so that a wait on the kept lines never overtakes what is shown.
  "$@" <"$work/$name.in" > >(while IFS= read -r line; do
    if [[ $line =~ $shown ]]; then
      printf '  %-9s %s\n' "$name" "${line:0:150}"
    fi
    printf '%s\n' "$line" >>"$logs/$name"
  done) 2>&1 &
  pids+=($!)
  eval "pid_$name=$!"
  # Held open for writing, so that the program's input never ends before the run does.
  local fd_name="input_$name"
  if [ -z "${!fd_name:-}" ]; then
    eval "exec {fd}<>\"$work/$name.in\""
    eval "input_$name=$fd"
  fi
  touch "$logs/$name"
}

to() {
  local name=$1
  shift
  local fd_name="input_$name"
  printf '%s\n' "$*" >&"${!fd_name}"
}

# count NAME PATTERN: the lines of the program so far that match.
count() {
  grep -Ec -- "$2" "$logs/$1" || true
}

# wait_for NAME PATTERN [SECONDS] [COUNT]: until COUNT (1) lines of the program match.
wait_for() {
  local name=$1 pattern=$2 seconds=${3:-20} wanted=${4:-1}
  local end=$((SECONDS + seconds))
  until [ "$(count "$name" "$pattern")" -ge "$wanted" ]; do
    if [ $SECONDS -ge $end ]; then
      echo "!! no line matching '$pattern' from $name within $seconds s" >&2
      exit 1
    fi
    sleep 0.2
  done
}

# end_of PID [SECONDS]: waits until the process has ended by itself; its status in status.
end_of() {
  local pid=$1 seconds=${2:-20}
  local end=$((SECONDS + seconds))
  while kill -0 "$pid" 2>/dev/null; do
    if [ $SECONDS -ge $end ]; then
      echo "!! process $pid did not end within $seconds s" >&2
      exit 1
    fi
    sleep 0.2
  done
  status=0
  wait "$pid" || status=$?
}

# Sondrix in its working directory, its output added to its lines.
start_sondrix() {
  (cd "$work/sondrix" && exec "$sondrix" 0) >>"$logs/sondrix" 2>&1 &
  sondrix_pid=$!
  pids+=("$sondrix_pid")
}

say "Starting the fake peers in the private test network (eth0 192.0.2.1/24)"
# The probe's beeper (40 on, 41 off, 42 frequency, 46 beeps) and its exterior-button LED (50 on,
# 51 off) are shown; the polls of buttons, tip and temperatures every 51 ms are not.
start_daemon() {
  start daemon '^(listening|client|applied)|^probe command=(40|41|42|46|50|51) ' \
    "$peers/fake_serif_daemon" --socket /tmp/serif --stdin -e "probe serial 2345" -e "probe tip 3"
}
start_daemon
start config '^(listening|driverAlive|acknowledgement|registerWithDriver)' "$peers/fake_config_service"
start pc '^(listening|connected|closed|requestConnection|probeConnected|probeDisconnected|buttonEvent|sent|error)' \
  "$peers/fake_application_pc"
wait_for daemon '^listening'
wait_for config '^listening'
wait_for pc '^listening'

say "Starting Sondrix 0 in $work/sondrix with the settings file T850ProbeConfigNMB.xml"
mkdir "$work/sondrix"
cat >"$work/sondrix/T850ProbeConfigNMB.xml" <<'XML'
<KArchiveXML version="2.0">
  <BaudRate>10</BaudRate>
  <WordLength>0</WordLength>
  <StopBits>0</StopBits>
  <Parity>0</Parity>
  <DiagnosticMode></DiagnosticMode>
</KArchiveXML>
XML
start_sondrix

say "Waiting for the probe to connect and the PC to hear of it"
wait_for pc '^probeConnected'
echo "   Sondrix found the timing board, identified the probe and reported it to the PC."

say "Pressing button 0 of the probe"
to daemon "probe press 0"
wait_for pc '^buttonEvent id=[0-9]+ button=0 event=0'
sleep 0.5
to daemon "probe release 0"
wait_for pc '^buttonEvent id=[0-9]+ button=0 event=(1|3)'
echo "   The press and the release reached the PC as buttonEvent messages."

say "The PC sends setBeeper: for 600 ms, 100 ms at frequency value 200 and 100 ms at 150 in turn"
to pc "send setBeeper 600 200 100 150 100"
wait_for daemon '^probe command=40 '
wait_for daemon '^probe command=41 '
echo "   The beeper commands reached the probe through the timing board's strober port."

say "Killing the serial-interface daemon and starting it again"
connected=$(count pc '^probeConnected')
kill -KILL "$pid_daemon"
wait "$pid_daemon" 2>/dev/null || true
start_daemon
wait_for daemon '^listening' 20 2
end_of "$sondrix_pid"
echo "   Sondrix lost its connection to the daemon for good: it told the PC (probeDisconnected and"
echo "   an error) and ended with status $status, its objects being less than 10 minutes old (older"
echo "   ones it would have built anew, connecting again by itself)."

say "Starting Sondrix 0 again, as its supervisor would"
start_sondrix
wait_for pc '^probeConnected' 30 $((connected + 1))
echo "   Sondrix connected to the new daemon, found the probe again and reported it to the PC."

say "Ending Sondrix with SIGINT"
kill -INT "$sondrix_pid"
status=0
wait "$sondrix_pid" || status=$?
sed 's/^/  Sondrix   /' "$logs/sondrix" | grep -v '^  Sondrix   Error occurred: $' || true
echo "   Sondrix ended with status $status and dumped its event log:"
ls -l "$work/sondrix" | sed 's/^/     /'

say "Done: every line of every program is in $logs"
[ "$status" -eq 0 ]
