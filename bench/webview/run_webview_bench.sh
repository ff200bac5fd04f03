#!/usr/bin/env bash
# The web view benchmark: the same page in a raw WebKitGTK program (no framework) and through
# Marlet on both engines (the modern one, and the fallback one on the legacy web view, whose
# commands come in batches fetched on "gap:" signals), on the same machine and X server, RUNS
# times each (interleaved), medians compared with the raw program:
#   round trips  page -> native -> page, one after the other (raw: postMessage answered by one
#                evaluation; Marlet: marlet.call to an action that answers at once)
#   burst        20,000 messages / commands issued at once, all answered (raw: one evaluation per
#                message; Marlet: the commands of a turn travel as one batch, and their results
#                come back joined)
#   start-up     process start to the page's load (raw: load-changed finished; Marlet:
#                MLTPageDidLoadNotification)
# and Marlet with the splash screen and the status bar beside Marlet without them: process start
# to the window's first frame (with the splash, its launch image) and to the page's load. The
# splash should show before the raw program's page could, and delay the load by 5 % at most.
# Without a display it runs itself under xvfb-run.
. "$(dirname "$0")/bench_setup.sh"
bench_build raw_webkit_bench marlet_webview_bench
bench_work
bench_app
bench_fallback_app
cp -r "$work/app" "$work/app-splash"
cp "$root/examples/game/Default-667h@2x.png" "$work/app-splash/"
sed -i 's|</widget>|<feature name="SplashScreen"><param name="ios-package" value="MLTSplashScreen" /><param name="onload" value="true" /></feature><feature name="StatusBar"><param name="ios-package" value="MLTStatusBar" /><param name="onload" value="true" /></feature></widget>|' \
  "$work/app-splash/config.xml"
# Both programs see the device's pixel ratio.
export GDK_SCALE=2

measure() {  # NAME COMMAND...: appends "start <ns>" and the program's BENCH lines
  local name="$1"
  shift
  local start
  start="$(date +%s%N)"
  { echo "start $start"; "$@"; } >>"$work/$name.out"
}

for _ in $(seq "$runs"); do
  measure raw "$build/bench/webview/raw_webkit_bench" "$work/app/www/index.html"
  measure marlet "$build/bench/webview/marlet_webview_bench" "$work/app" "$work/data"
  measure fallback "$build/bench/webview/marlet_webview_bench" "$work/app-fallback" \
    "$work/data-fallback"
  measure splash "$build/bench/webview/marlet_webview_bench" "$work/app-splash" \
    "$work/data-splash"
done

# Per run: start-up in ms, round trips per second, burst messages per second.
figures() {
  awk '
    $1 == "start" { start = $2 }
    $1 == "BENCH" && $2 == "loaded" { printf "startup %.1f\n", ($3 - start) / 1e6 }
    $1 == "BENCH" && $2 == "first-frame" { printf "firstframe %.1f\n", ($3 - start) / 1e6 }
    $1 == "BENCH" && ($2 == "roundtrips" || $2 == "burst") { printf "%s %.0f\n", $2, $3 / ($4 / 1000) }
  ' "$work/$1.out"
}
median() {  # FIGURE FILE
  grep "^$1 " "$2" | awk '{ print $2 }' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
figures raw >"$work/raw.figures"
figures marlet >"$work/marlet.figures"
figures fallback >"$work/fallback.figures"
figures splash >"$work/splash.figures"

printf '%-30s %12s %12s %8s %12s %8s %s\n' "figure (median of $runs)" raw marlet ratio \
  fallback ratio "goal (marlet)"
row() {  # LABEL FIGURE GOAL
  local raw marlet fallback
  raw="$(median "$2" "$work/raw.figures")"
  marlet="$(median "$2" "$work/marlet.figures")"
  fallback="$(median "$2" "$work/fallback.figures")"
  awk -v label="$1" -v raw="$raw" -v marlet="$marlet" -v fallback="$fallback" -v goal="$3" \
    'BEGIN { printf "%-30s %12.1f %12.1f %7.2fx %12.1f %7.2fx %s\n", label, raw, marlet,
             marlet / raw, fallback, fallback / raw, goal }'
}
row "round trips per second" roundtrips ">= 1.00x"
row "burst messages per second" burst ">= 1.50x"
row "start-up to loaded page, ms" startup "<= 1.05x"

printf '\n%-30s %12s %12s %12s %8s %s\n' "figure (median of $runs)" raw marlet "+splash" ratio \
  "goal (+splash)"
splashRow() {  # LABEL FIGURE GOAL
  local raw marlet splash
  raw="$(median startup "$work/raw.figures")"
  marlet="$(median "$2" "$work/marlet.figures")"
  splash="$(median "$2" "$work/splash.figures")"
  awk -v label="$1" -v raw="$raw" -v marlet="$marlet" -v splash="$splash" -v goal="$3" \
    'BEGIN { printf "%-30s %12.1f %12.1f %12.1f %7.2fx %s\n", label, raw, marlet, splash,
             splash / marlet, goal }'
}
splashRow "start-up to first frame, ms" firstframe "< raw's loaded page"
splashRow "start-up to loaded page, ms" startup "<= 1.05x"
