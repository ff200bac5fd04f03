#!/usr/bin/env bash
# A hostile page through the real bridge: for MINUTES (default 5) a page sends random and
# malformed commands to every service of the example game's config.xml (wrong kinds, huge
# strings and arrays, deep nesting, lone surrogates, unknown services and actions, callbacks
# that throw), posts malformed messages straight to the message handler, and reloads itself
# mid-burst; then it makes one normal call. Runs `marlet run --headless` built with
# AddressSanitizer and UndefinedBehaviorSanitizer (./build-asan, configured here with
# -DMARLET_SANITIZE=ON; $MARLET_ASAN_BUILD_DIR to use another) and samples its memory.
# Exits 0 when the program did not crash, no sanitizer spoke, the normal call was answered
# and the memory in the last minute is within 10 % of that in the second (medians; halves of a
# run shorter than two minutes).
#
# usage: hostile_page.sh [MINUTES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
minutes=${1:-5}
build=${MARLET_ASAN_BUILD_DIR:-$root/build-asan}
if [ -z "${MARLET_ASAN_BUILD_DIR:-}" ]; then
  # Configured as scripts/sanitize.sh configures it, so that one tree serves both.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARLET_SANITIZE=ON >/dev/null
  cmake --build "$build" --target marlet
fi
marlet=$build/apps/marlet/marlet

work=$(mktemp -d /tmp/marlet-hostile.XXXXXX)
run_pid=
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null || true
  [ -n "${MARLET_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
app=$work/app
mkdir -p "$app/www"
cp "$root/examples/game/config.xml" "$root/examples/game/Info.plist" "$app/"
cp "$here/hostile_page/www/index.html" "$app/www/"
cp "$root/js/marlet.js" "$app/www/"
printf '{"minutes": %s}\n' "$minutes" >"$app/www/hostile.json"

# Leaks are left out: the toolkit keeps much until exit by design.
export ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=0
seconds=$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 }')
"$marlet" run "$app" --headless --port 0 --data-dir "$work/data" --log-external-urls \
  --dialog-answer OK --until 'HOSTILE DONE' --timeout $((seconds + 300)) \
  >"$work/run.log" 2>&1 &
run_pid=$!
# Memory is sampled every 2 s. Huge messages make it a saw-tooth (hundreds of megabytes live
# for a moment), so single samples say little: the figures are the medians of the window after
# the first minute (the first half of a shorter run) and of the run's last window as long.
window=$((seconds < 120 ? seconds / 2 : 60))
start=$(date +%s)
samples=$work/rss
: >"$samples"
while kill -0 "$run_pid" 2>/dev/null; do
  now=$(awk '/VmRSS/ { print $2 }' "/proc/$run_pid/status" 2>/dev/null || true)
  [ -n "$now" ] && echo "$(($(date +%s) - start)) $now" >>"$samples"
  # The figure at the end: sampled until the page says it is done.
  grep -aq 'HOSTILE DONE' "$work/run.log" && break
  sleep 2
done
end=$(tail -n 1 "$samples" | cut -d' ' -f1)
# Median, lowest and highest RSS in KiB of the samples taken from FIRST to LAST seconds.
rss_window() {
  awk -v first="$1" -v last="$2" '$1 >= first && $1 < last { print $2 }' "$samples" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)], v[1], v[NR]; else print 0, 0, 0 }'
}
read -r reference reference_low reference_high < <(rss_window "$window" $((2 * window)))
read -r last last_low last_high < <(rss_window $((${end:-0} - window)) $((${end:-0} + 1)))
status=0
wait "$run_pid" || status=$?
run_pid=

grep -aE 'HOSTILE (progress|DONE|page)' "$work/run.log" | tail -3
sanitizer=$(grep -acE 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer' "$work/run.log" || true)
if [ "$sanitizer" -gt 0 ]; then
  grep -aE -A30 'ERROR: AddressSanitizer|runtime error:' "$work/run.log" | head -80
fi
done_line=$(grep -ao 'HOSTILE DONE.*' "$work/run.log" || true)
echo "hostile_page: ${minutes} min; program exit status $status; sanitizer reports: $sanitizer"
echo "hostile_page: ${done_line:-the normal call was never answered}"
echo "hostile_page: RSS median ${reference} KiB (${reference_low}-${reference_high}) from ${window}s to $((2 * window))s, ${last} KiB (${last_low}-${last_high}) in the last ${window}s"
if [ -z "$done_line" ] && [ "$status" -ne 0 ]; then
  tail -30 "$work/run.log" | cut -c1-300
fi
[ "$status" -eq 0 ] && [ "$sanitizer" -eq 0 ] && [ -n "$done_line" ] &&
  [ "$reference" -gt 0 ] && [ $((last * 10)) -le $((reference * 11)) ]
