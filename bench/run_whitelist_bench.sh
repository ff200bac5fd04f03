#!/usr/bin/env bash
# Builds the whitelist benchmark at -O2 in build-bench and prints ns per URL tested against a
# list of 50 entries, allowed and refused (goal: under 2 µs each).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DMARLET_BENCH=ON -DMARLET_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build "$build" -j2 --target whitelist_bench
"$build/bench/whitelist_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
