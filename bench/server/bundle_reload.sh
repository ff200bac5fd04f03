#!/usr/bin/env bash
# Start-up load of a page made of 500 bundle files (scripts of 20 KiB) in the real web view,
# run after run with one data container, as a developer or a player starts a game again:
#   first    an empty cache: every file comes from the local server
#   second   the bundle unchanged: the web view's cache may answer
#   edited   one file rewritten (same size) before the run: the page must see the new text
# Each figure is the page's load event in milliseconds after navigation start, the median of
# ROUNDS rounds (each with a fresh data container and one free port kept for its three runs).
# "stale" counts the edited runs that showed the old file: it must be 0.
#
# usage: bench/server/bundle_reload.sh [MARLET_BINARY]
#   ROUNDS (5), FILES (500), FILE_SIZE (20480)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
marlet=${1:-$root/build/apps/marlet/marlet}
rounds=${ROUNDS:-5}
files=${FILES:-500}
size=${FILE_SIZE:-20480}

[ -x "$marlet" ] || { echo "no marlet binary at $marlet" >&2; exit 1; }

work=$(mktemp -d /tmp/marlet-reload-bench-XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/app/www/parts"
cp "$here/page/Info.plist" "$here/page/config.xml" "$work/app/"
cp "$root/js/marlet.js" "$work/app/www/marlet.js"
filler=$(head -c "$size" /dev/zero | tr '\0' ' ')
{
    echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Reload</title>'
    echo '<script>window.parts = 0;</script>'
    for i in $(seq "$files"); do
        echo "<script src=\"parts/$i.js\"></script>"
        printf 'window.parts++;%s\n' "${filler:0:$((size - 16))}" > "$work/app/www/parts/$i.js"
    done
    cat <<'PAGE'
<script src="marlet.js"></script>
<script>
'use strict';
// The load event has passed by the time the bridge is ready, or comes soon after.
const loaded = new Promise((resolve) => {
    if (document.readyState === 'complete') resolve(); else addEventListener('load', resolve);
});
document.addEventListener('deviceready', async () => {
    await loaded;
    const ms = performance.getEntriesByType('navigation')[0].loadEventStart;
    // The web view writes its cache a moment after the answers came: the run ends later, as a
    // game's would, so that the next run finds what this one kept.
    await new Promise((resolve) => setTimeout(resolve, 2000));
    marlet.exec(null, null, 'Console', 'logLevel',
                ['LOG', `BENCH load ${ms.toFixed(1)} parts ${window.parts} version ${window.version}`]);
});
</script>
</head><body></body></html>
PAGE
} > "$work/app/www/index.html"

# The version the first part sets, in a line of the same length each time.
version() { printf 'window.parts++;window.version=%03d;%s\n' "$1" "${filler:0:$((size - 36))}" > "$work/app/www/parts/1.js"; }

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# One run: prints "MS VERSION".
run_once() {
    local out
    out=$("$marlet" run "$work/app" --headless --port "$1" --data-dir "$work/data" \
        --until '^BENCH' --timeout 120 --quiet)
    awk -v files="$files" '/^BENCH load/ { if ($5 != files) { print "missing parts: " $0 > "/dev/stderr"; exit 1 }
         print $3, $7; found = 1 } END { exit !found }' <<< "$out"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

first="" second="" edited="" stale=0
for round in $(seq "$rounds"); do
    rm -rf "$work/data"
    port=$(free_port)
    version "$round"
    read -r ms _ < <(run_once "$port"); first+="$ms "
    read -r ms _ < <(run_once "$port"); second+="$ms "
    version "$((round + 100))"
    read -r ms seen < <(run_once "$port"); edited+="$ms "
    [ "$seen" -eq "$((round + 100))" ] || stale=$((stale + 1))
done

echo
echo "$files bundle files of $size bytes, page load event (ms), median of $rounds rounds, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$marlet"
printf "| %-8s | %-8s | %-8s | %-6s |\n" first second edited stale
printf "| %8s | %8s | %8s | %6s |\n" \
    "$(tr ' ' '\n' <<< "$first" | grep . | median)" \
    "$(tr ' ' '\n' <<< "$second" | grep . | median)" \
    "$(tr ' ' '\n' <<< "$edited" | grep . | median)" "$stale/$rounds"
