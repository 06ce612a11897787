# Sourced by the scripts that start programs in the background (the fake peers, Sondrix): each
# adds the id of what it started to pids (pids+=($!)), and all of them are ended when the script
# ends, however it ends, so that no run leaves a program behind.
pids=()
end_started_processes() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap end_started_processes EXIT
