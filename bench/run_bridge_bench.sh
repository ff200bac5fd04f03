#!/usr/bin/env bash
# Builds the bridge benchmark optimised and runs it: ns_per_command is the native cost of one
# command's round trip (decode, dispatch, answer, callback statement).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench-release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARLET_BENCH=ON \
  -DMARLET_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target bridge_bench
"$build/bench/bridge_bench" --benchmark_min_time=0.5 "$@"
