#!/usr/bin/env bash
# Where the UI process's memory goes, mapping by mapping: runs the game page of
# run_game_memory_bench.sh once in the raw WebKitGTK program and once in `marlet run` (ENGINE=
# fallback for the legacy web view), reads each UI process's /proc/PID/smaps SETTLE s after its
# page loaded, and prints the RSS and PSS (kB) of every mapped file (by name) and of anonymous
# memory, marlet's against raw's, the largest differences first. Without a display it runs
# itself under xvfb-run.
. "$(dirname "$0")/bench_setup.sh"
settle="${SETTLE:-3}"
bench_build marlet raw_webkit_bench marlet_file_confinement
. "$root/bench/webview/game_page.sh"

# NAME LOADED_PATTERN COMMAND...: NAME.map gets "<mapping> <RSS kB> <PSS kB>" of the UI process.
sample() {
  local name="$1" loaded="$2"
  shift 2
  "$@" >"$work/$name.log" 2>&1 &
  local program=$!
  for _ in $(seq 600); do
    grep -q "$loaded" "$work/$name.log" && break
    sleep 0.1
  done
  sleep "$settle"
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anon]"; sub(".*/", "", name) }
    $1 == "Rss:" { rss[name] += $2 } $1 == "Pss:" { pss[name] += $2 }
    END { for (n in rss) print n, rss[n], pss[n] }' "/proc/$program/smaps" >"$work/$name.map"
  wait "$program" || true
}

app="$work/app"
[ "${ENGINE:-}" = fallback ] && app="$work/app-fallback"
sample raw "BENCH loaded" "$build/bench/webview/raw_webkit_bench" \
  "http://127.0.0.1:$port/index.html"
sample marlet "Page loaded" "$build/apps/marlet/marlet" run --port 0 --timeout 60 \
  --until "BENCH fps" "$app" --data-dir "$work/data"

awk 'FNR == NR { rawRss[$1] = $2; rawPss[$1] = $3; names[$1] = 1; next }
  { rss[$1] = $2; pss[$1] = $3; names[$1] = 1 }
  END {
    for (n in names) {
      d = rss[n] - rawRss[n]
      if (d != 0 || pss[n] != rawPss[n]) printf "%+8d %8d %8d %8d %8d  %s\n", d, rawRss[n], rss[n], rawPss[n], pss[n], n
      tr += rawRss[n]; tm += rss[n]; pr += rawPss[n]; pm += pss[n]
    }
    printf "%+8d %8d %8d %8d %8d  %s\n", tm - tr, tr, tm, pr, pm, "(all)"
  }' "$work/raw.map" "$work/marlet.map" | sort -k1,1gr >"$work/table"
printf '%8s %8s %8s %8s %8s  %s\n' "RSS diff" "raw RSS" "marlet" "raw PSS" "marlet" mapping
cat "$work/table"
