#!/usr/bin/env bash
# The page's side of the file service: `marlet run` on the benchmark application (app/), whose
# page writes 16 MiB from an ArrayBuffer, reads it back with readAsArrayBuffer and fetches the
# same file from the local server (taking turns), and reads 1 MiB with readAsText, RUNS times
# each. Prints MB/s (medians) and readAsArrayBuffer's ratio to fetch. Without a display marlet
# runs headless.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build-bench-release}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARLET_BENCH=ON \
  -DMARLET_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target marlet >/dev/null

work="$(mktemp -d)"
trap '[ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT
cp -r "$root/bench/files/app" "$work/app"
cp "$root/js/marlet.js" "$work/app/www/marlet.js"
"$build/apps/marlet/marlet" run "$work/app" --headless --data-dir "$work/data" --port 0 \
  --timeout 300 --until '^BENCH done' >"$work/out.txt"

if grep -q '^BENCH error' "$work/out.txt"; then
  grep '^BENCH error' "$work/out.txt" >&2
  exit 1
fi
median() {  # NAME: MB/s of each run, median
  grep "^BENCH $1 " "$work/out.txt" | awk '{ print $3 / 1048576 / ($4 / 1000) }' | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
printf '%-40s %10s\n' "figure (median of runs)" "MB/s"
for name in write readAsArrayBuffer fetch readAsText; do
  printf '%-40s %10.1f\n' "$name" "$(median "$name")"
done
awk -v a="$(median readAsArrayBuffer)" -v f="$(median fetch)" \
  'BEGIN { printf "%-40s %9.2fx (goal >= 0.90x)\n", "readAsArrayBuffer / fetch", a / f }'
