#!/usr/bin/env bash
# Starts the game in a window, or explains how to run it headless when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin/pastel-town
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<'MSG'
pastel-town: there is no display here, so the window cannot open.
Run the game headless with a script instead, for example:

  build/bin/pastel-town --headless --script tests/scenarios/home_unlock_buy.pts --data-dir /tmp/pastel-town --fresh

(the script language is in docs/automation.md), or start a virtual display:

  xvfb-run -a -s "-screen 0 1280x720x24" build/bin/pastel-town
MSG
  exit 0
fi
exec "$bin" "$@"
