#!/usr/bin/env bash
# Crash safety: kills a writer with SIGKILL at random points, KILLS times (default 200), while
# it writes files through the file service's local file system (whole writes, writes at a
# position and appends, through a link too, truncations) and copies stores through the web
# storage backup (a file and a folder). After each kill, the checker does what the next start
# does and requires every file to hold its content from before or after the write that was cut
# short (a write at a later position is made in place: it may also have cut the file there and
# written part of its data), and no temporary file to be left. Uses ./build (or $MARLET_BUILD_DIR).
#
# usage: crash_safety.sh [KILLS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
writer=${MARLET_BUILD_DIR:-$root/build}/tests/reliability/marlet_crash_writer
kills=${1:-200}
work=$(mktemp -d /tmp/marlet-crash.XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
swept=0
cut=()
for i in $(seq "$kills"); do
  "$writer" run "$work" "$i" 2>"$work/run.err" &
  pid=$!
  # Between 20 ms and 1 s: early kills land in the first steps, late ones in big writes.
  sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.3f", 0.02 + (r % 980) / 1000 }')"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "crash_safety: the writer stopped by itself:" >&2
    cat "$work/run.err" >&2
    exit 1
  fi
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  if ! result=$("$writer" check "$work"); then
    failures=$((failures + 1))
  fi
  echo "kill $i: $result"
  cut+=("$(sed -n 's/.*cut=\(.\).*/\1/p' <<<"$result" | tail -1)")
  swept=$((swept + $(sed -n 's/.*leftovers=\([0-9]*\).*/\1/p' <<<"$result" | tail -1)))
done
echo "crash_safety: $kills kills; the step cut short:" \
  "$(printf '%s\n' "${cut[@]}" | sort | uniq -c | tr -s ' \n' ' ')" \
  "(W whole write, P at a position, T truncate, B store file backup, D store folder backup," \
  "- between steps)"
echo "crash_safety: $swept temporary files left by the kills, all removed at the next start"
echo "crash_safety: $failures failed checks"
[ "$failures" -eq 0 ]
