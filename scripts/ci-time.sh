#!/usr/bin/env bash
# Measures CI as a fresh machine runs it: clones the committed tree into a new directory and
# runs each stage of .ci/run there with CI=true and the compiler cache off, printing per stage
# its wall time, its CPU time (user + system, of the stage and every process it waited for)
# and its exit code, then the totals. Every stage runs, also after one fails.
#   scripts/ci-time.sh [--cpus LIST] [DIRECTORY]
#     --cpus LIST   pins every stage to these processors (taskset), e.g. 0,1 for a 2-core machine
#     DIRECTORY     where the clone goes (default: a new directory under /tmp); it must not exist
# Stage logs go to DIRECTORY/ci-time/. Packages the stages install stay installed, so a second
# run no longer counts their download.
set -euo pipefail
cd "$(dirname "$0")/.."

pin=()
if [ "${1:-}" = "--cpus" ]; then
  [ $# -ge 2 ] || { echo "usage: scripts/ci-time.sh [--cpus LIST] [DIRECTORY]" >&2; exit 2; }
  command -v taskset >/dev/null 2>&1 || "$PWD/scripts/deps.sh" util-linux
  pin=(taskset -c "$2")
  shift 2
fi
clone=${1:-$(mktemp -u /tmp/ci-time.XXXXXX)}
if [ -e "$clone" ]; then
  echo "ci-time: $clone exists" >&2
  exit 2
fi

git clone -q "$PWD" "$clone"
cd "$clone"
mkdir -p ci-time
export CI=true CCACHE_DISABLE=1
echo "ci-time: $(git log -1 --format='%h %s' | cut -c1-80)"
echo "ci-time: in $clone${pin:+, on processors ${pin[2]}}, compiler cache off"

# The stages are the lines of .ci/run that run a script.
mapfile -t stages < <(grep -E '^[[:space:]]*scripts/' .ci/run | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//')

# CPU seconds (user, system) of the processes waited for so far, from the shell's own count:
# into cpu_user and cpu_sys. The count is this shell's own, so it is read here, never in a
# subshell.
times_file=ci-time/times
cpu_now() {
  times >"$times_file"
  read -r cpu_user cpu_sys < <(tail -n 1 "$times_file" | awk '{
    for (i = 1; i <= 2; ++i) { split($i, p, "m"); sub("s", "", p[2]); t[i] = p[1] * 60 + p[2] }
    printf "%.2f %.2f\n", t[1], t[2] }')
}

# Arithmetic on seconds with fractions.
calc() {
  awk "BEGIN { printf \"%.2f\", $1 }"
}

total_wall=0
total_user=0
total_sys=0
status=0
printf '%-32s %9s %9s %9s %9s %4s\n' stage wall user system cpu rc
for stage in "${stages[@]}"; do
  cpu_now
  user0=$cpu_user sys0=$cpu_sys
  start=$(date +%s.%N)
  rc=0
  # shellcheck disable=SC2086
  "${pin[@]}" $stage >"ci-time/$(echo "$stage" | tr ' /-' '___').log" 2>&1 </dev/null || rc=$?
  end=$(date +%s.%N)
  cpu_now
  user1=$cpu_user sys1=$cpu_sys
  wall=$(calc "$end - $start")
  user=$(calc "$user1 - $user0")
  sys=$(calc "$sys1 - $sys0")
  printf '%-32s %8.0fs %8.0fs %8.0fs %8.0fs %4d\n' "$stage" "$wall" "$user" "$sys" "$(calc "$user + $sys")" "$rc"
  total_wall=$(calc "$total_wall + $wall")
  total_user=$(calc "$total_user + $user")
  total_sys=$(calc "$total_sys + $sys")
  [ "$rc" -eq 0 ] || status=1
done
printf '%-32s %8.0fs %8.0fs %8.0fs %8.0fs\n' total "$total_wall" "$total_user" "$total_sys" \
  "$(calc "$total_user + $total_sys")"
printf 'total: %.1f min wall, %.1f CPU-min\n' "$(calc "$total_wall / 60")" "$(calc "($total_user + $total_sys) / 60")"
exit "$status"
