#!/bin/sh
# wine_run_retry.sh RUNNER
# The runner (cmake/wine-run.sh) against a stand-in for wine that plays one outcome per start:
#   layout   wine's loader cannot lay out the process's memory and ends before the program
#   dll      wine's loader does not find a DLL the program imports
#   ok       the program runs, prints a line and ends with 0
#   fail     the program runs, prints a line and ends with 3
# A start that the loader's layout failed is made again, at most three times in all, and shown;
# every other outcome is the test's verdict at its first start.
set -eu
runner=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
cat > "$work/bin/wine" <<'WINE'
#!/bin/sh
n=$(($(cat "$STANDIN_DIR/starts" 2>/dev/null || echo 0) + 1))
echo "$n" > "$STANDIN_DIR/starts"
outcome=$(echo "$STANDIN_OUTCOMES" | cut -d, -f"$n")
case "$outcome" in
  layout)
    echo "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018" >&2
    exit 1 ;;
  dll)
    echo "0024:err:module:import_dll Library OrvaneAPI.dll (which is needed by L\"$1\") not found" >&2
    exit 53 ;;
  ok)
    echo "program ran: $*"
    exit 0 ;;
  fail)
    echo "program ran and failed: $*"
    echo "a line of its own on standard error" >&2
    exit 3 ;;
esac
echo "stand-in: no outcome for start $n" >&2
exit 99
WINE
chmod +x "$work/bin/wine"

failures=0
# check OUTCOMES STATUS STARTS WHAT
# WHAT: a line the runner's standard output or error must hold (an extended regex).
check() {
  rm -f "$work/starts"
  status=0
  STANDIN_DIR=$work STANDIN_OUTCOMES=$1 PATH="$work/bin:$PATH" \
    sh "$runner" "$work/prefix" prog.exe --arg >"$work/out" 2>"$work/err" || status=$?
  starts=$(cat "$work/starts")
  if [ "$status" -ne "$2" ] || [ "$starts" -ne "$3" ] || ! cat "$work/out" "$work/err" | grep -q -E "$4"; then
    echo "FAILED: outcomes $1: ended with $status after $starts starts, expected $2 after $3 and a line /$4/"
    echo "standard output:"; cat "$work/out"
    echo "standard error:"; cat "$work/err"
    failures=$((failures + 1))
  else
    echo "ok: outcomes $1: ended with $status after $starts starts"
  fi
}

check ok               0 1 '^program ran: prog.exe --arg$'
check layout,ok        0 2 '^wine-run.sh: starting prog.exe again \(start 2 of 3\)$'
check layout,ok        0 2 '^program ran: prog.exe --arg$'
check layout,layout,ok 0 3 '^  err:virtual:virtual_alloc_first_teb wine: failed to map'
check fail             3 1 '^program ran and failed: prog.exe --arg$'
check fail             3 1 '^a line of its own on standard error$'
check layout,fail      3 2 '^program ran and failed'
# Three layout failures are the verdict, with wine's lines shown after the last.
check layout,layout,layout,ok 1 3 "^wine-run.sh: prog.exe ended with 1; wine's own output:$"
# A DLL that is not there stays missing at every start.
check dll,ok           53 1 '^0024:err:module:import_dll Library OrvaneAPI.dll'

[ "$failures" -eq 0 ]
