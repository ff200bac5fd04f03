#!/usr/bin/env bash
# Frames per second of a PixiJS game (game/: the end-to-end Pixi game's level, picture and
# loader, with COINS (3,000) of its coins flying about) over 5 s, after 1 s of warm-up: in the raw
# WebKitGTK program and through Marlet on both engines (the modern one serves the page on
# localhost, the fallback one loads its file; the raw program gets it from a plain HTTP server
# on localhost, as a raw file page could not read its assets with Pixi's loader), in the
# same 375x667 window at scale 2, on the same X server, RUNS times each (interleaved); medians
# compared with the raw program. The container should cost no frames (ratio >= 1.00x).
# Without a display it runs itself under xvfb-run.
. "$(dirname "$0")/bench_setup.sh"
bench_build raw_webkit_bench marlet_webview_bench marlet_file_confinement
. "$root/bench/webview/game_page.sh"
# Enough coins that the page draws below the display's 60 frames a second, where a frame the
# container costs shows (1,000 reach 60 on a quiet machine).
coins="${COINS:-3000}"
sed -i "s/^const COINS = .*/const COINS = $coins;/" "$work/app/www/index.html" \
  "$work/app-fallback/www/index.html"

for _ in $(seq "$runs"); do
  "$build/bench/webview/raw_webkit_bench" "http://127.0.0.1:$port/index.html" >>"$work/raw.out"
  "$build/bench/webview/marlet_webview_bench" "$work/app" "$work/data" >>"$work/marlet.out"
  "$build/bench/webview/marlet_webview_bench" "$work/app-fallback" "$work/data-fallback" \
    >>"$work/fallback.out"
done

if grep -h "^BENCH failed" "$work"/*.out >&2; then
  exit 1
fi
median() {  # FILE: the median of its "BENCH fps" figures
  awk '$1 == "BENCH" && $2 == "fps" { print $3 }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
best() {  # FILE: the highest of its "BENCH fps" figures
  awk '$1 == "BENCH" && $2 == "fps" && $3 > best { best = $3 } END { print best + 0 }' "$1"
}
raw="$(median "$work/raw.out")"
marlet="$(median "$work/marlet.out")"
fallback="$(median "$work/fallback.out")"
# Each run's figure, in order: a machine busy with other work shows as a run far below the rest.
for name in raw marlet fallback; do
  printf '%-10s %s\n' "$name" "$(awk '$1 == "BENCH" && $2 == "fps" { printf "%s ", $3 }' "$work/$name.out")"
done
printf '%-30s %10s %10s %8s %10s %8s %s\n' "figure (median of $runs)" raw marlet ratio fallback \
  ratio goal
row() {  # LABEL RAW MARLET FALLBACK
  awk -v label="$1" -v raw="$2" -v marlet="$3" -v fallback="$4" \
    'BEGIN { printf "%-30s %10.1f %10.1f %7.2fx %10.1f %7.2fx %s\n", label, raw, marlet,
             marlet / raw, fallback, fallback / raw, ">= 1.00x" }'
}
row "game frames per second" "$raw" "$marlet" "$fallback"
# The least disturbed run of each: on a machine shared with other work, the fairer figure.
row "best run's frames per second" "$(best "$work/raw.out")" "$(best "$work/marlet.out")" \
  "$(best "$work/fallback.out")"
