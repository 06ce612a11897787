#!/usr/bin/env bash
# A soak of the probe process on real processes, for developers (CI does not run it): each run
# starts, in a private test network of its own (tests/netns/run-in-netns.sh, as root) with a /tmp
# of its own, the fake serial-interface daemon with a probe, the fake configuration service, the
# fake application PC and "Sondrix 0", and for the given time drops every item's exchanges at
# random (the tip and temperature reads included; the fake probe's "probe hiccups N SEED BYTES"),
# one in N, while the PC drives every item as an application does (both LEDs switched every 3
# and 4 s, the three-coloured LED's colours every 5 s once it is active, a short tone every 6 s,
# setSettings with a volume every 10 s), button 0 is clicked for 300 ms every 7 s and the tip
# changes every 45 s. Then it prints each run's figures, from the lines the peers printed, and
# the worst over the runs:
#   - the held exchanges (the probe's commands left silent): in the first 90 s of the fault, in
#     any 90 s that holds part of the fault's first minute, and at most in any 90 s after it;
#   - the clicks that reached the PC (a buttonEvent within 5.5 s), at least in any 13 after the
#     fault's first minute;
#   - per item, the longest gap between its tries (sends that went out) and between its taken
#     exchanges (answered, not by the wireless kit), over the run, from its start to its end;
#   - the tip's changes: how many reached the PC within 30 s, the latest, and how many did not
#     before the tip changed again;
#   - the PC's notices (40311 to 40315) and the notices that stand for no command: each notice
#     is given to the oldest command of its item sent before it that the probe had not shown
#     while it was the item's latest (as far as "probe shows" tells: the LED's level, the volume,
#     the colour and then green, the beeper on and then off) and that no notice stood for yet;
#     one that finds none is a command told twice, or told while the probe showed what it asked
#     (the lines cannot tell which); a colour or a volume that failed at once heard its own error
#     and is left out;
#   - the longest the beeper sounded at a time (the PC asks 400 ms tones: what is longer waited for
#     its end);
#   - probeConnected and probeDisconnected after the start (a probe given up voids the PC's
#     commands), and whether Sondrix still ran at the end.
# The runs take real time on the machine's clock: a machine under heavy load lengthens the steps,
# so the figures to compare come from runs on a machine alike loaded.
#
#   scripts/probe-soak.sh [--runs N] [--one-in N] [--seconds S] [--seed S] [--dir DIR] [--no-build]
#       N runs side by side (1), seeds S to S+N-1 (1), one drop in N (10), S seconds each (600);
#       every line of each run kept in DIR/one-in-N-seed-S (build/release/soak)
#   scripts/probe-soak.sh --figures RUN_DIR...
#       the figures of runs kept before
set -euo pipefail
cd "$(dirname "$0")/.."

# The bytes of every item's commands and readings: temperatures, tip, beeper, volume, LEDs.
item_bytes="26 27 28 29 34 40 41 42 43 44 45 48 49 50 51 52 53 54 55"

# The run itself, inside its test network: RUN_DIR BUILD ONE_IN SEED SECONDS.
if [ "${1:-}" = "--inside" ]; then
  run=$2 build=$3 one_in=$4 seed=$5 seconds=$6
  peers=$build/tests/peers
  logs=$run/logs
  mkdir -p "$logs" "$run/sondrix"
  . scripts/started-processes.sh

  # start NAME PROGRAM ARGUMENT...: its standard input a fifo held open (written with "to NAME"),
  # its lines in $logs/NAME.
  start() {
    local name=$1
    shift
    mkfifo "$run/$name.in"
    "$@" <"$run/$name.in" >>"$logs/$name" 2>&1 &
    pids+=($!)
    local fd
    exec {fd}<>"$run/$name.in"
    eval "input_$name=$fd"
  }
  to() {
    local fd_name="input_$1"
    printf '%s\n' "$2" >&"${!fd_name}"
  }
  wait_for() {
    local name=$1 pattern=$2 seconds=$3
    local end=$((SECONDS + seconds))
    until grep -Eq -- "$pattern" "$logs/$name" 2>/dev/null; do
      if [ $SECONDS -ge $end ]; then
        echo "no line matching '$pattern' from $name within $seconds s" >&2
        exit 1
      fi
      sleep 0.2
    done
  }

  start daemon "$peers/fake_serif_daemon" --socket /tmp/serif --stdin --time -e "probe serial 2345" -e "probe tip 3"
  start config "$peers/fake_config_service" --time
  start pc "$peers/fake_application_pc" --time
  wait_for daemon '^\[[0-9]+\] listening' 20
  wait_for config '^\[[0-9]+\] listening' 20
  wait_for pc '^\[[0-9]+\] listening' 20
  printf '<KArchiveXML version="2.0"/>\n' >"$run/sondrix/T850ProbeConfigNMB.xml"
  (cd "$run/sondrix" && exec "$build/probe/Sondrix" 0) >>"$logs/sondrix" 2>&1 &
  sondrix=$!
  pids+=("$sondrix")
  wait_for pc '^\[[0-9]+\] probeConnected' 60
  to pc "send activateThreeColouredFeedbackLed 1"
  sleep 2

  # What is done when, in ms from the start: the PC's commands (each item's first 500 ms after
  # the previous item's), the clicks, the tip's changes (until 30 s before the end).
  awk -v ms=$((seconds * 1000)) 'BEGIN {
    every[0] = 3000; command[0, 0] = "setFeedbackLed 0 -1 400 -1"; command[0, 1] = "setFeedbackLed 0 0 400 150"; count[0] = 2
    every[1] = 4000; command[1, 0] = "setFeedbackLed 1 -1 400 -1"; command[1, 1] = "setFeedbackLed 1 0 400 150"; count[1] = 2
    every[2] = 5000; command[2, 0] = "setThreeColouredFeedbackLed 0"; command[2, 1] = "setThreeColouredFeedbackLed 1"; count[2] = 2
    every[3] = 6000; command[3, 0] = "setBeeper 400 1000 200"; count[3] = 1
    every[4] = 10000; command[4, 0] = "setSettings 1 500 1000 1000 2 10000 20000"
    command[4, 1] = "setSettings 2 500 1000 1000 2 10000 20000"; count[4] = 2
    for (k = 0; k < 5; ++k)
      for (at = 500 * k; at < ms; at += every[k])
        print at, "pc", "send " command[k, (n[k]++) % count[k]]
    for (at = 1000; at < ms; at += 7000) {
      print at, "daemon", "probe press 0"
      print at + 300, "daemon", "probe release 0"
    }
    tip = 4
    for (at = 20000; at < ms - 30000; at += 45000) {
      print at, "daemon", "probe tip " tip
      tip = tip % 9 + 1
    }
  }' | sort -s -n -k1,1 >"$run/schedule"

  to daemon "probe hiccups $one_in $seed $item_bytes"
  begun=${EPOCHREALTIME/./}
  while read -r at target line; do
    wait_us=$((begun + at * 1000 - ${EPOCHREALTIME/./}))
    if [ $wait_us -gt 0 ]; then
      sleep "$((wait_us / 1000000)).$(printf '%06d' $((wait_us % 1000000)))"
    fi
    to "$target" "$line"
  done <"$run/schedule"
  wait_us=$((begun + seconds * 1000000 - ${EPOCHREALTIME/./}))
  if [ $wait_us -gt 0 ]; then
    sleep "$((wait_us / 1000000)).$(printf '%06d' $((wait_us % 1000000)))"
  fi
  # The end, on the daemon's clock.
  to daemon "count"
  sleep 1
  if kill -0 "$sondrix" 2>/dev/null; then
    echo "running" >"$run/sondrix-at-end"
    kill -INT "$sondrix"
  else
    status=0
    wait "$sondrix" || status=$?
    echo "ended with $status" >"$run/sondrix-at-end"
  fi
  exit 0
fi

# The figures of one run, from its daemon's and PC's lines merged in time: one line of the run's
# figures to be added up ("@ KEY VALUE ..."), after the lines for a reader.
figures() {
  local run=$1
  {
    sed -n 's/^\[\([0-9]*\)\] /\1 d /p' "$run/logs/daemon"
    sed -n 's/^\[\([0-9]*\)\] /\1 p /p' "$run/logs/pc"
  } | sort -s -n -k1,1 | awk -v at_end="$(cat "$run/sondrix-at-end" 2>/dev/null || echo unknown)" '
    function item_of(byte) {
      if (byte >= 26 && byte <= 29) return 7
      if (byte == 34) return 6
      if (byte >= 40 && byte <= 42) return 4
      if (byte >= 43 && byte <= 45) return 5
      if (byte == 48 || byte == 49) return 1
      if (byte == 50 || byte == 51) return 2
      if (byte >= 52 && byte <= 55) return 3
      return 0
    }
    function value(text, key,    m) {
      if (!match(text, key "=[^ ]*")) return ""
      m = substr(text, RSTART + length(key) + 1, RLENGTH - length(key) - 1)
      return m
    }
    function gap(item, kind, t,    g) {
      g = t - last[item, kind]
      if (g > longest[item, kind]) { longest[item, kind] = g; longestAt[item, kind] = last[item, kind] }
      last[item, kind] = t
    }
    # The latest command of an item is shown once the probe showed what it asks, and then the
    # rest of it where it has one (a colour falls back to green, a tone ends in silence).
    function advance(id, now) {
      if (!stage[id] && now == wanted[id]) stage[id] = 1
      else if (stage[id] == 1 && now == rest[id]) stage[id] = 2
      if (stage[id] == 1 && rest[id] == "") stage[id] = 2
      shown[id] = stage[id] == 2
    }
    function seconds(ms) { return sprintf("%.1f", ms / 1000) }
    BEGIN {
      name[1] = "acquisition LED"; name[2] = "exterior LED"; name[3] = "three-coloured LED"; name[4] = "beeper"
      name[5] = "volume"; name[6] = "tip"; name[7] = "temperatures"
      field[1] = "acquisition"; field[2] = "exterior"; field[3] = "colour"; field[4] = "beeper"; field[5] = "volume"
      start = -1; end = -1; soundingSince = -1; longestTone = 0; longestToneAt = 0
    }
    {
      t = $1 + 0; from = $2; $1 = ""; $2 = ""; text = substr($0, 3)
    }
    from == "d" && text ~ /^applied probe hiccups / && start < 0 {
      start = t
      for (i = 1; i <= 7; ++i) { last[i, "try"] = t; last[i, "taken"] = t }
      next
    }
    from == "d" && text ~ /^count polls=/ && start >= 0 && end < 0 { end = t; next }
    from == "d" && text ~ /^probe shows / {
      for (i = 1; i <= 5; ++i) {
        state[i] = value(text, field[i])
        if (latest[i] != "") advance(latest[i], state[i])
      }
      # How long the beeper sounded at a time, within the run.
      if (state[4] == "on" && soundingSince < 0 && start >= 0 && end < 0) soundingSince = t
      if (state[4] != "on" && soundingSince >= 0) {
        if (t - soundingSince > longestTone) { longestTone = t - soundingSince; longestToneAt = soundingSince }
        soundingSince = -1
      }
      next
    }
    start < 0 || end >= 0 { next }
    from == "d" && text ~ /^probe command=/ {
      byte = value(text, "command") + 0
      i = item_of(byte)
      if (!i) next
      gap(i, "try", t)
      if (text ~ / silent$/) { held[++helds] = t; next }
      if (value(text, "status") == "0") gap(i, "taken", t)
      next
    }
    from == "d" && text ~ /^applied probe press 0$/ { click[++clicks] = t; next }
    from == "d" && text ~ /^applied probe tip / { split(text, w, " "); tipAt[++tips] = t; tipIs[tips] = w[4]; next }
    from == "p" && text ~ /^buttonEvent .* button=0 event=0$/ { pressed[++presses] = t; next }
    from == "p" && text ~ /^newTipNumber / { tipLine[++tipLines] = t; tipLineIs[tipLines] = value(text, "tip"); next }
    from == "p" && text ~ /^probeDisconnected/ { ++disconnected; next }
    from == "p" && text ~ /^probeConnected/ { ++connected; next }
    from == "p" && text ~ /^sent (setFeedbackLed|setThreeColouredFeedbackLed|setBeeper|setSettings) / {
      body = tolower(value(text, "body"))
      if (text ~ /^sent setFeedbackLed/) {
        i = substr(body, 1, 8) == "00000000" ? 1 : 2
        w2 = substr(body, 9, 8) == "00000000" ? "off" : "on"
      } else if (text ~ /^sent setThreeColouredFeedbackLed/) {
        i = 3; w2 = substr(body, 1, 4) == "0000" ? "orange" : "red"; r2 = "green"
      } else if (text ~ /^sent setBeeper/) {
        i = 4; w2 = "on"; r2 = "off"
      } else {
        i = 5; w2 = substr(body, 1, 8) == "01000000" ? "1" : "2"
      }
      k = ++commands[i]
      id = i SUBSEP k
      wanted[id] = w2; rest[id] = r2; r2 = ""; latest[i] = id
      advance(id, state[i])
      next
    }
    # The item code stands on top of the error tree: the last of the codes.
    from == "p" && text ~ /^error / && (codes = split(value(text, "codes"), code, ":")) && code[codes] ~ /^4031[1-5]$/ {
      i = code[codes] - 40310
      ++notices[i]
      # The oldest command sent before it that the probe had not shown and no notice stood for.
      for (k = (told[i] ? told[i] : 1); k <= commands[i]; ++k) {
        id = i SUBSEP k
        if (!assigned[id] && !shown[id] && !failed[id]) break
      }
      if (k <= commands[i]) { assigned[id] = 1; told[i] = k } else ++spare[i]
      next
    }
    # A command that failed at once heard its own error, and the item is as it was before it:
    # the newest command of its item that has not failed so.
    from == "p" && text ~ /^error / {
      ++otherErrors
      c = ":" value(text, "codes") ":"
      i = c ~ /:4030[14]:/ ? 3 : c ~ /:40302:/ ? 4 : c ~ /:40307:/ ? 5 : 0
      for (k = commands[i]; i && k >= 1; --k) {
        id = i SUBSEP k
        if (failed[id]) continue
        failed[id] = 1; ++failures[i]
        for (j = k - 1; j >= 1 && failed[i SUBSEP j]; --j) ;
        if (latest[i] == id) latest[i] = j >= 1 ? i SUBSEP j : ""
        break
      }
      next
    }
    END {
      if (start < 0 || end < 0) { print "  no start or end in the lines: the run did not complete"; print "@ incomplete 1"; exit }
      for (i = 1; i <= 7; ++i) { gap(i, "try", end); gap(i, "taken", end) }
      # Faults: held exchanges less than 90 s apart belong to one.
      for (k = 1; k <= helds; ++k) fault[k] = (k > 1 && held[k] - held[k - 1] < 90000) ? fault[k - 1] : held[k]
      first90 = 0
      for (k = 1; k <= helds; ++k) if (helds && held[k] < held[1] + 90000) ++first90
      mostAfter = 0; mostFirst = 0
      for (k = 1; k <= helds; ++k) {
        for (b = 0; b < 2; ++b) {
          begin = b ? fault[k] + 60000 : held[k]
          if (begin + 90000 > end) continue
          n = 0; f = -1
          for (j = 1; j <= helds; ++j) {
            if (held[j] <= begin) f = fault[j]
            if (held[j] >= begin && held[j] < begin + 90000) ++n
          }
          if (f >= 0 && begin < f + 60000) { if (n > mostFirst) mostFirst = n }
          else { afterAny = 1; if (n > mostAfter) mostAfter = n }
        }
      }
      # The clicks that reached the PC, and the fewest of 13 after the first minute of a fault.
      reached = 0
      for (c = 1; c <= clicks; ++c) {
        ok[c] = 0
        for (p = 1; p <= presses; ++p) if (pressed[p] >= click[c] && pressed[p] <= click[c] + 5500) ok[c] = 1
        reached += ok[c]
      }
      fewest = 13
      for (c = 1; c + 12 <= clicks; ++c) {
        f = -1; g = -1
        for (j = 1; j <= helds; ++j) { if (held[j] <= click[c]) f = fault[j]; if (held[j] <= click[c + 12]) g = fault[j] }
        if ((f >= 0 && click[c] < f + 60000) || f != g) continue
        n = 0
        for (j = c; j <= c + 12; ++j) n += ok[j]
        if (n < fewest) fewest = n
      }
      # The tip changes that reached the PC, within 30 s, and not before the next change.
      within = 0; latestTip = 0; never = 0; lateText = ""
      for (c = 1; c <= tips; ++c) {
        until = c < tips ? tipAt[c + 1] : end
        took = -1
        for (j = 1; j <= tipLines && took < 0; ++j)
          if (tipLine[j] >= tipAt[c] && tipLine[j] < until && tipLineIs[j] == tipIs[c]) took = tipLine[j] - tipAt[c]
        if (took < 0) { ++never; lateText = lateText " never(" seconds(tipAt[c] - start) " s)"; continue }
        if (took <= 30000) ++within; else lateText = lateText " " seconds(took)
        if (took > latestTip) latestTip = took
      }
      printf "  held exchanges: %d; %d in the first 90 s of the fault, at most %d in a 90 s holding part of a first minute, at most %s in any 90 s after it\n", helds, first90, mostFirst, afterAny ? mostAfter : "- (none fits)"
      printf "  clicks: %d of %d reached the PC; at least %d of 13 after the first minute\n", reached, clicks, fewest
      printf "  longest gaps (s) between tries / between taken exchanges:\n"
      for (i = 1; i <= 7; ++i)
        printf "    %-19s %6s (from %s s) / %6s (from %s s)\n", name[i], seconds(longest[i, "try"]), seconds(longestAt[i, "try"] - start),
               seconds(longest[i, "taken"]), seconds(longestAt[i, "taken"] - start)
      printf "  tip changes: %d of %d within 30 s; the latest after %s s; later than 30 s:%s\n", within, tips, seconds(latestTip), lateText == "" ? " none" : lateText
      if (soundingSince >= 0 && end - soundingSince > longestTone) { longestTone = end - soundingSince; longestToneAt = soundingSince }
      printf "  the beeper sounded at most %s s at a time (from %s s)\n", seconds(longestTone), seconds(longestToneAt - start)
      total = 0; spares = 0; line = ""
      for (i = 1; i <= 5; ++i) {
        total += notices[i]; spares += spare[i]; unshown = 0
        for (k = 1; k <= commands[i]; ++k) unshown += !shown[i SUBSEP k] && !failed[i SUBSEP k]
        line = line sprintf("\n    %-19s %4d notices for %4d commands (%d failed at once, %d never shown); %d standing for no command", name[i], notices[i], commands[i], failures[i], unshown, spare[i])
      }
      printf "  notices (40311 to 40315): %d, %d standing for no command (told twice or while shown)%s\n", total, spares, line
      printf "  other errors the PC heard (commands that failed at once among them): %d\n", otherErrors
      printf "  probeConnected after the start: %d; probeDisconnected: %d; Sondrix at the end: %s\n", connected, disconnected, at_end
      printf "@ first90 %d mostFirst %d mostAfter %d fewest %d within %d tips %d latestTip %d never %d notices %d spare %d disconnected %d connected %d tone %d",
             first90, mostFirst, mostAfter, fewest, within, tips, latestTip, never, total, spares, disconnected + 0, connected + 0, longestTone
      for (i = 1; i <= 7; ++i) printf " try%d %d taken%d %d", i, longest[i, "try"], i, longest[i, "taken"]
      printf "\n"
    }'
}

# Every run's figures, and the worst over them.
report() {
  local all=""
  for run in "$@"; do
    echo "== $(basename "$run")"
    local out
    out=$(figures "$run")
    grep -v '^@' <<<"$out" || true
    all+=$(grep '^@' <<<"$out" || true)$'\n'
  done
  [ $# -gt 1 ] || return 0
  echo "== worst of $# runs"
  awk 'BEGIN {
      name[1] = "acquisition LED"; name[2] = "exterior LED"; name[3] = "three-coloured LED"; name[4] = "beeper"
      name[5] = "volume"; name[6] = "tip"; name[7] = "temperatures"
      fewest = 13
    }
    $1 == "@" {
      for (k = 2; k < NF; k += 2) v[$k] = $(k + 1)
      if (v["incomplete"]) { ++incomplete; delete v; next }
      ++runs
      for (key in v) {
        if (key == "fewest") { if (v[key] < fewest) fewest = v[key] }
        else if (key ~ /^(within|tips|never|notices|spare|disconnected|connected)$/) sum[key] += v[key]
        else if (v[key] > most[key]) most[key] = v[key]
      }
      delete v
    }
    END {
      printf "  %d runs complete%s\n", runs, incomplete ? sprintf(", %d not", incomplete) : ""
      printf "  held exchanges: at most %d in the first 90 s, %d in a 90 s holding part of a first minute, %d in any 90 s after it\n", most["first90"], most["mostFirst"], most["mostAfter"]
      printf "  clicks: at least %d of 13 after the first minute\n", fewest
      printf "  longest gaps (s) between tries / between taken exchanges:\n"
      for (i = 1; i <= 7; ++i) printf "    %-19s %6.1f / %6.1f\n", name[i], most["try" i] / 1000, most["taken" i] / 1000
      printf "  tip changes: %d of %d within 30 s, %d never before the next change; the latest after %.1f s\n", sum["within"], sum["tips"], sum["never"], most["latestTip"] / 1000
      printf "  the beeper sounded at most %.1f s at a time\n", most["tone"] / 1000
      printf "  notices: %d, %d standing for no command; probeDisconnected: %d; probeConnected after the start: %d\n", sum["notices"], sum["spare"], sum["disconnected"], sum["connected"]
    }' <<<"$all"
}

if [ "${1:-}" = "--figures" ]; then
  shift
  [ $# -ge 1 ] || { echo "usage: scripts/probe-soak.sh --figures RUN_DIR..." >&2; exit 2; }
  report "$@"
  exit 0
fi

runs=1 one_in=10 seconds=600 seed=1 dir=build/release/soak build=yes
usage="usage: scripts/probe-soak.sh [--runs N] [--one-in N] [--seconds S] [--seed S] [--dir DIR] [--no-build] | --figures RUN_DIR..."
while [ $# -gt 0 ]; do
  case "$1" in
    --runs|--one-in|--seconds|--seed|--dir)
      [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
      case "$1" in
        --runs) runs=$2 ;;
        --one-in) one_in=$2 ;;
        --seconds) seconds=$2 ;;
        --seed) seed=$2 ;;
        --dir) dir=$2 ;;
      esac
      shift 2
      ;;
    --no-build) build=no; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
for number in "$runs" "$one_in" "$seconds" "$seed"; do
  [[ $number =~ ^[0-9]+$ ]] || { echo "$usage" >&2; exit 2; }
done
[ "$seconds" -ge 90 ] || { echo "probe-soak: a run takes at least 90 s" >&2; exit 2; }

if [ $build = yes ]; then
  scripts/build.sh Sondrix fake_serif_daemon fake_config_service fake_application_pc
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
echo "probe-soak: $runs run(s) of $seconds s, one drop in $one_in, seeds $seed to $((seed + runs - 1)); lines in $dir"
run_dirs=()
jobs=()
for ((k = 0; k < runs; ++k)); do
  run=$dir/one-in-$one_in-seed-$((seed + k))
  rm -rf "$run"
  mkdir -p "$run"
  run_dirs+=("$run")
  sh tests/netns/run-in-netns.sh --private-tmp "$PWD/scripts/probe-soak.sh" --inside "$run" "$PWD/build/release" \
    "$one_in" "$((seed + k))" "$seconds" >"$run/run.log" 2>&1 &
  jobs+=($!)
done
failed=0
for k in "${!jobs[@]}"; do
  if ! wait "${jobs[$k]}"; then
    echo "probe-soak: run ${run_dirs[$k]} failed:" >&2
    tail -5 "${run_dirs[$k]}/run.log" >&2
    failed=1
  fi
done
report "${run_dirs[@]}"
exit $failed
