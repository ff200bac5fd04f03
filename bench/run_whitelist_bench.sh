#!/usr/bin/env bash
# Builds the whitelist benchmark optimised in build-bench-release (the tree bench/run-all.sh
# builds) and prints ns per URL tested against a list of 50 entries, allowed and refused (goal:
# under 2 µs each).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-release}
cmake -S "$root" -B "$build" -G Ninja -DMARLET_BENCH=ON -DMARLET_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target whitelist_bench
"$build/bench/whitelist_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
