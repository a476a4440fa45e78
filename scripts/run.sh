#!/usr/bin/env bash
# Sets up the machine, builds, starts the local demo service and runs Zolvue against it.
# The service is stopped when the program ends. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh
build=${ZOLVUE_BUILD_DIR:-build}

# Chromium refuses to start as root with its sandbox on; a normal user keeps it.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

# shellcheck source=scripts/lib.sh
source scripts/lib.sh
log=$(mktemp -t zolvue-demo.XXXXXX)
demo=""
trap '[ -n "$demo" ] && { kill "$demo" 2>/dev/null; wait "$demo" 2>/dev/null; }; rm -f "$log"' EXIT

# The same port each run keeps the site's origin, so favourites and logins stay; any free port
# will do when it is taken.
start_demo "$build/demo/zolvue-demo" "${ZOLVUE_DEMO_PORT:-28047}" "$log" || start_demo "$build/demo/zolvue-demo" 0 "$log" || { cat "$log" >&2; echo "run: the demo service did not start" >&2; exit 1; }
echo "run: demo service at $root"

run=("$build/app/zolvue" --site-root "$root" "$@")
# Without a display, run inside a private X server so the program can still be tried.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"); fi
"${run[@]}"
