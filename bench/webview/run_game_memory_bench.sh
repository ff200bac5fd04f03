#!/usr/bin/env bash
# Memory of the PixiJS game page of run_game_fps_bench.sh: the PSS (/proc/PID/smaps_rollup) of
# every process of each program, its UI process and the WebKit processes it started, 3 s after
# the page loaded (while the coins fly): the raw WebKitGTK program (the page from a plain HTTP
# server on localhost) against `marlet run` on both engines, in the same 375x667 window at scale
# 2 on the same X server (not counted), RUNS times each (interleaved); medians compared with the
# raw program. The container should cost little memory: all processes <= 1.02x the raw
# program's, the UI process within 4 MB of raw's. Their resident sizes (RSS) are printed too, and
# as root their PSS as if each program ran alone (own_pss.py), which other work on the machine
# does not move.
# Without a display it runs itself under xvfb-run.
. "$(dirname "$0")/bench_setup.sh"
settle="${SETTLE:-3}"
bench_build marlet raw_webkit_bench marlet_file_confinement
. "$root/bench/webview/game_page.sh"

tree() {  # PID: the process and all its descendants
  echo "$1"
  local child
  for child in $(pgrep -P "$1"); do
    tree "$child"
  done
}

# NAME LOADED_PATTERN COMMAND...: runs the program; SETTLE s after its page loaded, appends one
# line to NAME.mem: "<UI process PSS kB> <all processes PSS kB> <UI process RSS kB> <all processes
# RSS kB> <UI process PSS alone kB> <all processes PSS alone kB> <name:PSS kB of each process>"
# (PSS alone is 0 where frame numbers cannot be read).
measure() {
  local name="$1" loaded="$2"
  shift 2
  "$@" >"$work/$name.log" 2>&1 &
  local program=$! line="" total=0 ui="" rss="" rssTotal=0 pid kb resident pids=()
  local alone=0 aloneTotal=0
  for _ in $(seq 600); do
    grep -q "$loaded" "$work/$name.log" && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q "$loaded" "$work/$name.log"; then
    sleep "$settle"
    for pid in $(tree "$program"); do
      read -r kb resident < <(awk '$1 == "Pss:" { p = $2 } $1 == "Rss:" { r = $2 }
        END { print p, r }' "/proc/$pid/smaps_rollup" 2>/dev/null) || continue
      [ -n "$kb" ] || continue
      ui="${ui:-$kb}"
      rss="${rss:-$resident}"
      total=$((total + kb))
      rssTotal=$((rssTotal + resident))
      line+=" $(cat "/proc/$pid/comm"):$kb"
      pids+=("$pid")
    done
    if [ "$(id -u)" = 0 ]; then
      # own_pss.py needs Linux 6.7's page scan; without it the columns stay 0.
      read -r alone aloneTotal < <("$root/bench/webview/own_pss.py" "${pids[@]}" |
        awk 'NR == 1 { ui = $2 } { total += $2 } END { print ui + 0, total + 0 }') || true
    fi
  fi
  if ! wait "$program" || [ -z "$ui" ] || ! grep -q "BENCH fps" "$work/$name.log"; then
    echo "$name: the run failed; its output:" >&2
    cat "$work/$name.log" >&2
    exit 1
  fi
  echo "$ui $total $rss $rssTotal $alone $aloneTotal$line" >>"$work/$name.mem"
}

marlet=("$build/apps/marlet/marlet" run --port 0 --timeout 60 --until "BENCH fps")
for _ in $(seq "$runs"); do
  measure raw "BENCH loaded" "$build/bench/webview/raw_webkit_bench" \
    "http://127.0.0.1:$port/index.html"
  measure marlet "Page loaded" "${marlet[@]}" "$work/app" --data-dir "$work/data"
  measure fallback "Page loaded" "${marlet[@]}" "$work/app-fallback" \
    --data-dir "$work/data-fallback"
done

# Each run's processes, in order: a machine busy with other work shows as a run far off the rest.
for name in raw marlet fallback; do
  echo "$name"
  sed 's/^/  /' "$work/$name.mem"
done
median() {  # FILE COLUMN: the median of that column, in MB
  awk -v c="$2" '{ print $c / 1024 }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
printf '%-30s %10s %10s %8s %10s %8s %s\n' "figure (median of $runs)" raw marlet ratio fallback \
  ratio goal
compare() {  # LABEL COLUMN GOAL [difference]: medians in MB, against raw's as a ratio or a difference
  read -r raw m fb < <(echo "$(median "$work/raw.mem" "$2") $(median "$work/marlet.mem" "$2")" \
    "$(median "$work/fallback.mem" "$2")")
  awk -v label="$1" -v raw="$raw" -v m="$m" -v fb="$fb" -v goal="$3" -v difference="${4:-}" 'BEGIN {
    if (difference) {
      printf "%-30s %10.1f %10.1f %+8.1f %10.1f %+8.1f %s\n", label, raw, m, m - raw, fb, fb - raw, goal
    } else {
      printf "%-30s %10.1f %10.1f %7.2fx %10.1f %7.2fx %s\n", label, raw, m, m / raw, fb, fb / raw, goal
    } }'
}
compare "all processes PSS, MB" 2 "<= 1.02x"
compare "UI process PSS, MB" 1 "<= +4MB" difference
# PSS shares each library's pages among every process of the machine mapping it, so it moves
# with whatever else runs; the resident size does not (each process counts its shared pages).
compare "all processes RSS, MB" 4 "(no goal)"
compare "UI process RSS, MB" 3 "(no goal)" difference
if [ "$(id -u)" = 0 ]; then
  compare "all processes PSS alone, MB" 6 "<= 1.02x"
  compare "UI process PSS alone, MB" 5 "<= +4MB" difference
fi
