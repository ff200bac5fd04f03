#!/usr/bin/env bash
# Builds the file benchmark optimised and runs it: the local file system's read of 64 MiB beside
# a plain read(2) loop (goal: at least 0.9x its bytes per second), the native cost of the
# page's answers, and a 64 MiB save written whole beside the same save written as 64 chunks of
# 1 MiB at increasing positions (goal: the chunks within 1.5x the time of the whole write), with
# the disk's floor for them: the same 64 synced writes made by hand. Each chunk is synced, so on
# a disk whose flush costs more than a few megabytes' writing the floor itself is past 1.5x.
# Only the writes: run_file_bench.sh --benchmark_filter='Write|Chunks'
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench-release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARLET_BENCH=ON \
  -DMARLET_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target file_bench
"$build/bench/file_bench" --benchmark_min_time=1 "$@"
