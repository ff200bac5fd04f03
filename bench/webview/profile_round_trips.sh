#!/usr/bin/env bash
# Where a round trip's time goes: the web view benchmark's page (5,000 round trips, no burst) in
# the raw WebKitGTK program and through Marlet's modern engine, RUNS times each (interleaved,
# the round trips of all runs pooled), each run traced with perf on the
# system calls of WebKit's IPC (sendmsg, recvmsg, the eventfd writes and polls of every thread of
# the program, its web process and its network process), then split into hops by
# round_trip_hops.py. Needs perf and the right to trace (root, or perf_event_paranoid <= -1).
# With PERF_CALL_GRAPHS=1 each program also runs once under `perf record -g` (JIT code named
# through JSC's JITDump), and the top entries by thread and library are printed.
# Without a display it runs itself under xvfb-run.
RUNS="${RUNS:-3}"
. "$(dirname "$0")/bench_setup.sh"
trips="${ROUND_TRIPS:-5000}"
bench_build raw_webkit_bench marlet_webview_bench
bench_work
bench_app
sed -i "s/^const ROUND_TRIPS = .*/const ROUND_TRIPS = $trips;/; s/^const BURST = .*/const BURST = 10;/" \
  "$work/app/www/bench.js"
export GDK_SCALE=2
events=syscalls:sys_exit_sendmsg,syscalls:sys_exit_recvmsg,syscalls:sys_exit_write,syscalls:sys_exit_poll

trace() {  # NAME RUN COMMAND...
  local name="$1" run="$2"
  shift 2
  rm -rf "$work/data"
  perf record -q -e "$events" -o "$work/$name.perf" -- "$@" | grep '^BENCH roundtrips' |
    awk -v name="$name" '{ printf "%s: %.0f round trips per second while traced\n", name, $3 / ($4 / 1000) }'
  perf script -i "$work/$name.perf" -F comm,pid,tid,time,event,trace 2>/dev/null \
    >"$work/$name.$run.txt"
}
for run in $(seq "$runs"); do
  trace raw "$run" "$build/bench/webview/raw_webkit_bench" "$work/app/www/index.html"
  trace marlet "$run" "$build/bench/webview/marlet_webview_bench" "$work/app" "$work/data"
done
echo "raw:"
python3 "$root/bench/webview/round_trip_hops.py" raw_webkit_bench "$work"/raw.*.txt
echo "marlet:"
python3 "$root/bench/webview/round_trip_hops.py" marlet_webview_bench "$work"/marlet.*.txt

[ -n "${PERF_CALL_GRAPHS:-}" ] || exit 0
mkdir -p "$work/jit"
profile() {  # NAME COMMAND...
  local name="$1"
  shift
  rm -rf "$work/data"
  JSC_useJITDump=1 JSC_jitDumpDirectory="$work/jit" \
    perf record -q -k 1 -g -o "$work/$name.raw.perf" -- "$@" >/dev/null
  perf inject --jit -i "$work/$name.raw.perf" -o "$work/$name.perf" 2>/dev/null
  echo "$name (self samples, by thread and library):"
  perf report -i "$work/$name.perf" --no-children --sort comm,dso -g none --stdio 2>/dev/null |
    grep -v '^#' | grep -v '^$' | head -16
}
profile raw "$build/bench/webview/raw_webkit_bench" "$work/app/www/index.html"
profile marlet "$build/bench/webview/marlet_webview_bench" "$work/app" "$work/data"
