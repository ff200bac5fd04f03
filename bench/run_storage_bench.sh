#!/usr/bin/env bash
# Builds the web storage benchmark optimised and runs it: the start-up relocation, a restore of
# a 5 MB local storage (both on the main thread, before and as a page loads), what leaving the
# foreground costs the main thread (goal: under a frame, 16 ms) and the background backup.
# Compare the first two with the start-up of bench/webview/run_webview_bench.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench-release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARLET_BENCH=ON \
  -DMARLET_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target storage_bench
"$build/bench/storage_bench" --benchmark_min_time=0.5 "$@"
