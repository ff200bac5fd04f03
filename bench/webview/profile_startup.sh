#!/usr/bin/env bash
# Where the start-up goes: the web view benchmark's page (a few round trips) in the raw WebKitGTK
# program and through Marlet on both engines, RUNS times each (interleaved), each traced with
# strace (execve, connect, listen and accept4 of every process and thread: few calls, so the
# tracer costs little), then split into steps by startup_steps.py: the display connected, the
# local server listening, WebKit's network and web processes started, the web process's display,
# the page's first request accepted by the local server, the window's first frame and the page
# loaded, each as the median time from the program's start. The HTTP cache is kept from run to
# run, as in run_webview_bench.sh. Without a display it runs itself under xvfb-run.
. "$(dirname "$0")/bench_setup.sh"
bench_build raw_webkit_bench marlet_webview_bench
bench_work
bench_app
sed -i "s/^const WARM_UP = .*/const WARM_UP = 10;/; s/^const ROUND_TRIPS = .*/const ROUND_TRIPS = 10;/; s/^const BURST = .*/const BURST = 10;/" \
  "$work/app/www/bench.js"
bench_fallback_app
export GDK_SCALE=2

trace() {  # NAME RUN COMMAND...
  local name="$1" run="$2"
  shift 2
  echo "start $(date +%s%N)" >"$work/$name.$run.out"
  strace --seccomp-bpf -f -ttt -e trace=execve,connect,listen,accept4 \
    -o "$work/$name.$run.strace" "$@" >>"$work/$name.$run.out" 2>/dev/null
}
for run in $(seq "$runs"); do
  trace raw "$run" "$build/bench/webview/raw_webkit_bench" "$work/app/www/index.html"
  trace marlet "$run" "$build/bench/webview/marlet_webview_bench" "$work/app" "$work/data"
  trace fallback "$run" "$build/bench/webview/marlet_webview_bench" "$work/app-fallback" \
    "$work/data-fallback"
done
python3 "$root/bench/webview/startup_steps.py" "$work" marlet raw fallback
