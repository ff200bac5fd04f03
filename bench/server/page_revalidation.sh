#!/usr/bin/env bash
# Page-level load time of 500 unchanged assets of 20 KiB in the real web view (marlet run,
# headless): the page fetches them all at once, then all again. Three ways of serving them:
#   shipped bundle     max-age=3600: the second time they come from the web view's cache
#   bundle --no-cache  no-cache: the second time each is revalidated (304 without a body)
#   data container     no-cache, always: as above, from the data container
# The first time is the whole files in every case. Each way runs ROUNDS times with a fresh data
# container (an empty cache); medians in milliseconds are printed.
#
# usage: bench/server/page_revalidation.sh [MARLET_BINARY]
#   ROUNDS (5), ASSETS (500), ASSET_SIZE (20480)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
marlet=${1:-$root/build-server-rel/apps/marlet/marlet}
rounds=${ROUNDS:-5}
assets=${ASSETS:-500}
size=${ASSET_SIZE:-20480}

[ -x "$marlet" ] || { echo "no marlet binary at $marlet (build it in Release first)" >&2; exit 1; }

work=$(mktemp -d /tmp/marlet-page-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$here/page" "$work/app"
cp "$root/js/marlet.js" "$work/app/www/marlet.js"
for folder in "$work/app/www/assets" "$work/data-assets"; do
    mkdir -p "$folder"
    for i in $(seq "$assets"); do head -c "$size" /dev/urandom > "$folder/$i.bin"; done
done

# One run with a fresh data container: prints "FIRST_MS AGAIN_MS" (WAY OPTIONS...).
run_once() {
    local way=$1 data="$work/data" folder="$work/app/www/assets" out
    shift
    rm -rf "$data"
    mkdir -p "$data/Documents"
    if [ "$way" = data ]; then
        cp -r "$work/data-assets" "$data/Documents/assets"
        folder="$data/Documents/assets"
    fi
    sed "s|src=\"index.html\"|src=\"index.html?count=$assets\&amp;folder=$folder\"|" \
        "$here/page/config.xml" > "$work/app/config.xml"
    out=$("$marlet" run "$work/app" --headless --port 0 --data-dir "$data" --until '^BENCH' \
        --timeout 120 "$@")
    awk '/^BENCH first/ { print $3, $5; found = 1 } /^BENCH failed/ { print > "/dev/stderr" }
         END { exit !found }' <<< "$out"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A first again
for _ in $(seq "$rounds"); do
    for way in shipped nocache data; do
        if [ "$way" = nocache ]; then
            result=$(run_once "$way" --no-cache)
        else
            result=$(run_once "$way")
        fi
        first[$way]+="${result% *} "
        again[$way]+="${result#* } "
    done
done

echo
echo "$assets assets of $size bytes, fetched at once then again, median of $rounds runs, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf "| %-20s | %12s | %12s |\n" "assets" "first (ms)" "again (ms)"
printf "|%s|%s|%s|\n" "----------------------" "--------------" "--------------"
for way in shipped nocache data; do
    case $way in
        shipped) name="shipped bundle" ;;
        nocache) name="bundle --no-cache" ;;
        data) name="data container" ;;
    esac
    printf "| %-20s | %12s | %12s |\n" "$name" \
        "$(tr ' ' '\n' <<< "${first[$way]}" | grep . | median)" \
        "$(tr ' ' '\n' <<< "${again[$way]}" | grep . | median)"
done
