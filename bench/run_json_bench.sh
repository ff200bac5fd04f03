#!/usr/bin/env bash
# Builds the JSON benchmark optimised in build-bench-release (the tree bench/run-all.sh builds)
# and prints decoding speed beside simdjson's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-release}
cmake -S "$root" -B "$build" -G Ninja -DMARLET_BENCH=ON -DMARLET_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target json_bench
"$build/bench/json_bench" --benchmark_out="$build/json_bench.json" --benchmark_out_format=json "$@"
python3 - "$build/json_bench.json" <<'PY'
import json, sys
# With --benchmark_repetitions the medians stand for each benchmark.
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name", "median") == "median":
        runs[b["run_name"]] = b["cpu_time"]
goals = {"decodeBatch": " (goal: within 2x)"}
for name in ("decodeBatch", "decodeToCommands", "decodeToValue", "rapidjsonSaxOnly"):
    ratio = runs[name] / runs["simdjsonDomParse"]
    print(f"{name} takes {ratio:.1f}x the CPU time of simdjson's DOM parse{goals.get(name, '')}")
PY
