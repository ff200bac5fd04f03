#!/usr/bin/env bash
# Every ratio the project tracks, in one table: builds the benchmark tree once (Release, in
# build-bench-release), runs each benchmark script on it in turn (each measures its two sides
# side by side, medians or best of its rounds) and prints one row per figure with its goal.
# The full output of each script is kept in the work folder printed at the end.
#   RUNS (5): runs of the web view benchmark; DURATION, ROUNDS, SOAK_*: see server/compare_nginx.sh
#   REUSE=FOLDER: prints the table again from the outputs kept by an earlier run
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$root/build-bench-release}"
export RUNS="${RUNS:-5}"

if [ -n "${REUSE:-}" ]; then
  work="$REUSE"
else
  work="$(mktemp -d)"
  cmake -S "$root" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARLET_BENCH=ON \
    -DMARLET_TESTS=OFF >/dev/null
  cmake --build "$BUILD_DIR" -j2 --target marlet raw_webkit_bench marlet_webview_bench \
    bridge_bench json_bench whitelist_bench >/dev/null

  echo "running the benchmarks (outputs in $work)" >&2
  "$root/bench/server/compare_nginx.sh" "$BUILD_DIR/apps/marlet/marlet" >"$work/server.txt" 2>&1
  "$root/bench/webview/run_webview_bench.sh" >"$work/webview.txt" 2>&1
  "$root/bench/webview/run_game_fps_bench.sh" >"$work/game_fps.txt" 2>&1
  "$root/bench/webview/run_game_memory_bench.sh" >"$work/game_memory.txt" 2>&1
  "$root/bench/run_bridge_bench.sh" --benchmark_filter='BM_CommandRoundTrip/1000' \
    --benchmark_repetitions=5 >"$work/bridge.txt" 2>&1
  "$root/bench/run_json_bench.sh" --benchmark_repetitions=5 >"$work/json.txt" 2>&1
  "$root/bench/run_whitelist_bench.sh" --benchmark_out="$work/whitelist.json" \
    --benchmark_out_format=json >"$work/whitelist.txt" 2>&1
  "$root/bench/files/run_files_bench.sh" >"$work/files.txt" 2>&1
  uptime >"$work/load.txt"
fi

row() {  # FIGURE MARLET REFERENCE RATIO GOAL
  printf '| %-44s | %12s | %12s | %7s | %-16s |\n' "$@"
}
# A row of the server table: marlet, nginx, ratio.
server() { awk -F'|' -v label="$1" 'index($2, label) { gsub(/ /, ""); print $3, $4, $5 }' "$work/server.txt"; }
# A row of the web view table (or of the game's, given): raw, marlet, ratio, fallback, ratio
# (then the goal's two words).
webview() { awk -v label="$1" 'index($0, label) == 1 { n = split($0, f, " "); print f[n-6], f[n-5], f[n-4], f[n-3], f[n-2] }' \
  "${2:-$work/webview.txt}"; }

# FIGURE GOAL LABEL [OUTPUT] [FALLBACK_GOAL]: the row of the web view table (or of OUTPUT's) with
# that label, and the fallback engine's below it with its goal, unless FALLBACK_GOAL is "-".
engines() {
  local raw m r fb fr
  read -r raw m r fb fr < <(webview "$3" "${4:-$work/webview.txt}")
  row "$1" "$m" "$raw" "$r" "$2"
  if [ "${5:-}" != "-" ]; then
    row "  fallback engine" "$fb" "$raw" "$fr" "${5:-}"
  fi
}

echo
echo "$(date -u -r "$work/webview.txt" '+%Y-%m-%d %H:%M UTC'), $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), $(sed 's/.*\(load average\)/\1/' "$work/load.txt" 2>/dev/null)"
echo
row "figure" "marlet" "reference" "ratio" "goal"
row "--------------------------------------------" "------------" "------------" "-------" "----------------"
read -r m n r < <(server "4 KiB, requests/s")
row "server 4 KiB requests/s (vs nginx)" "$m" "$n" "$r" ">= 1.20x"
read -r m n r < <(server "1 MiB, MB/s")
row "server 1 MiB MB/s (vs nginx)" "$m" "$n" "$r" ">= 1.00x"
engines "round trips/s (vs raw WebKitGTK)" ">= 1.00x" "round trips per second"
engines "burst of 20,000, answered/s (vs raw)" ">= 1.50x" "burst messages per second"
engines "start-up to loaded page, ms (vs raw)" "<= 1.05x" "start-up to loaded page, ms"
engines "PixiJS game frames/s (vs raw WebKitGTK)" ">= 1.00x" "game frames per second" \
  "$work/game_fps.txt" ">= 1.00x"
memory="$work/game_memory.txt"
engines "game memory, all processes PSS MB (vs raw)" "total <= 1.02x" "all processes PSS, MB" "$memory"
engines "  UI process alone, PSS MB (+MB vs raw)" "within +4 MB" "UI process PSS, MB" "$memory"
# PSS moves with what else runs on the machine; the UI process's resident size does not.
engines "  UI process alone, RSS MB (+MB vs raw)" "" "UI process RSS, MB" "$memory" -
# PSS with pages shared only among each program's own processes (as root): what PSS reads when
# the program runs alone, whatever else runs here.
engines "  all processes, PSS as if alone (vs raw)" "total <= 1.02x" "all processes PSS alone, MB" \
  "$memory" -
engines "  UI process, PSS as if alone (+MB vs raw)" "within +4 MB" "UI process PSS alone, MB" \
  "$memory" -
# Wall time per command (the long batch is decoded on a worker thread), and the main thread's
# CPU time per command.
read -r wall cpu < <(awk '/_median/ { printf "%.0f %.0f\n", $2 / 1000, $4 / 1000 }' "$work/bridge.txt")
row "native cost per command, batches of 1000" "$wall ns" "" "" "< 0.5 us"
row "  of which main thread CPU" "$cpu ns" "" "" ""
decode="$(awk '/^decodeBatch takes/ { print $3 }' "$work/json.txt")"
row "batch decode, 1 MiB (vs simdjson DOM)" "" "" "$decode" "within 2x"
whitelist="$(python3 -c '
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
print(", ".join("%.0f" % b["cpu_time"] for b in runs if b.get("aggregate_name") == "median") + " ns")
' "$work/whitelist.json")"
row "whitelist test per URL (allowed, refused)" "$whitelist" "" "" "< 2 us"
read -r files < <(awk '/readAsArrayBuffer \/ fetch/ { print $4 }' "$work/files.txt")
row "file service readAsArrayBuffer (vs fetch)" "" "" "$files" ">= 0.90x"
echo
echo "outputs of each benchmark: $work"
