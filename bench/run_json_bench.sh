#!/usr/bin/env bash
# Builds the JSON benchmark at -O2 in build-bench and prints decoding speed beside simdjson's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DMARLET_BENCH=ON -DMARLET_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build "$build" -j2 --target json_bench
"$build/bench/json_bench" --benchmark_format=json --benchmark_out="$build/json_bench.json" \
  --benchmark_out_format=json --benchmark_format=console "$@"
python3 - "$build/json_bench.json" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
ours, theirs = runs["decodeToValue"]["real_time"], runs["simdjsonDomParse"]["real_time"]
print(f"decodeToValue takes {ours / theirs:.2f}x the time of simdjson's DOM parse (goal: within 3x)")
PY
