#!/usr/bin/env bash
# Runs every benchmark program in build/bin (built from bench/*.cpp). Benchmarks that need a
# window run under Xvfb when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
for src in bench/*.cpp; do
  name=$(basename "$src" .cpp)
  bin=build/bin/$name
  [ -x "$bin" ] || continue
  echo "== $name"
  if grep -q 'desktop' "$src" && [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x720x24" "$bin" "$@"
  else
    "$bin" "$@"
  fi
done
