# shellcheck shell=bash
# What the scripts share; sourced, not run.

# start_demo PROGRAM PORT LOG: starts the demo service on PORT (0 for any free one), its output in
# LOG, and sets demo to its process id and root to its address. Fails when the service does not
# come up (the port taken, say), with demo empty.
start_demo() {
  "$1" --port "$2" >"$3" 2>&1 &
  demo=$!
  root=""
  for _ in $(seq 100); do
    root=$(sed -n 's/^zolvue-demo listening on \(http:[^ ]*\)$/\1/p' "$3" | head -n 1)
    [ -n "$root" ] && return 0
    kill -0 "$demo" 2>/dev/null || { wait "$demo" 2>/dev/null; demo=""; return 1; }
    sleep 0.1
  done
  return 1
}
