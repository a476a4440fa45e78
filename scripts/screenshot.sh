#!/usr/bin/env bash
# Takes the README's pictures of the main window: builds, then runs the demo service and the
# program on a private X server with a window manager and saves the window, once the lobby is in
# and after what the scene asks for:
#   lobby        the lobby itself
#   unreachable  the service stopped, then a category clicked: Zolvue's own page
#   menu         a right click on a film in the lobby: the page's menu
#   scripts/screenshot.sh [OUT.png [SCENE]]     (default docs/main-window.png, lobby)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/main-window.png}")
scene=${2:-lobby}
case "$scene" in lobby|unreachable|menu) ;; *) echo "screenshot: unknown scene $scene" >&2; exit 2 ;; esac
mkdir -p "$(dirname "$out")"

bash scripts/setup.sh >/dev/null
bash scripts/build.sh >/dev/null
build=$(realpath "${ZOLVUE_BUILD_DIR:-build}")

# Chromium refuses to start as root with its sandbox on; a normal user keeps it.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

work=$(mktemp -d -t zolvue-screenshot.XXXXXX)
trap 'rm -rf "$work"' EXIT
# A private application directory whose tip was dismissed long ago, so no box waits for a person.
cp "$build/app/zolvue" "$work/zolvue"
printf 'on\r\n' >"$work/data.dat"

export ZOLVUE_SHOT_BUILD=$build ZOLVUE_SHOT_WORK=$work ZOLVUE_SHOT_OUT=$out ZOLVUE_SHOT_SCENE=$scene
# The inner script expands its own variables, in the server's session.
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x800x24" bash -euo pipefail -c '
  export HOME=$ZOLVUE_SHOT_WORK/home XDG_DATA_HOME=$ZOLVUE_SHOT_WORK/home/data XDG_CACHE_HOME=$ZOLVUE_SHOT_WORK/home/cache
  pids=()
  trap "kill \${pids[*]} 2>/dev/null; wait 2>/dev/null" EXIT
  openbox --sm-disable >/dev/null 2>&1 & pids+=($!)
  source scripts/lib.sh
  start_demo "$ZOLVUE_SHOT_BUILD/demo/zolvue-demo" 0 "$ZOLVUE_SHOT_WORK/demo.log" || { cat "$ZOLVUE_SHOT_WORK/demo.log" >&2; exit 1; }
  pids+=("$demo")
  "$ZOLVUE_SHOT_WORK/zolvue" --site-root "$root" >/dev/null 2>&1 & pids+=($!)

  # The lobby and everything it pulls in have arrived once the service has been quiet a while.
  for _ in $(seq 300); do grep -q "GET /zvrom/zvplay.html" "$ZOLVUE_SHOT_WORK/demo.log" && break; sleep 0.1; done
  lines=-1
  while [ "$lines" != "$(wc -l <"$ZOLVUE_SHOT_WORK/demo.log")" ]; do lines=$(wc -l <"$ZOLVUE_SHOT_WORK/demo.log"); sleep 2; done

  window=$(xdotool search --sync --onlyvisible --name "^Zolvue\$" | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$window")"
  case "$ZOLVUE_SHOT_SCENE" in
    unreachable)
      kill "$demo"; wait "$demo" 2>/dev/null || true
      xdotool mousemove --window "$window" 185 93 click 1   # 喜剧片
      sleep 4 ;;
    menu)
      xdotool mousemove --window "$window" 200 300 click 3
      sleep 2 ;;
  esac
  xdotool mousemove 0 0
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" -frames:v 1 "$ZOLVUE_SHOT_OUT"
'
echo "screenshot: $out"
