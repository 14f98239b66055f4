#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time (FUZZ_SECONDS, default 60) on its corpus. New
# inputs go to build-fuzz/corpus/<name>, so the repository's corpus only changes by hand; a crash
# leaves its input in build-fuzz/ and fails the run.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
for name in scene_loader script_parser; do
  work="$build/corpus/$name"
  mkdir -p "$work"
  echo "fuzz: $name for ${seconds}s"
  (cd "$build" && "./bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
     -print_final_stats=1 "corpus/$name" "../fuzz/corpus/$name")
done
