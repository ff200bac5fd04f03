# Sourced first by the web view benchmarks: $root, $build (BUILD_DIR, the Release benchmark tree)
# and $runs (RUNS); without a display the script runs itself again under xvfb-run.
# `bench_build TARGET...` configures the tree and builds the targets; `bench_work` makes $work,
# removed at exit unless KEEP is set; `bench_app`, in it, the web view benchmark's page as an app
# for each engine ($work/app, $work/app-fallback).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$root/build-bench-release}"
runs="${RUNS:-5}"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x1600x24" "$0" "$@"
fi

bench_build() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARLET_BENCH=ON \
    -DMARLET_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target "$@" >/dev/null
}

bench_work() {
  work="$(mktemp -d)"
  trap '[ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT
}

bench_app() {
  cp -r "$root/bench/webview/app" "$work/app"
  cp "$root/js/marlet.js" "$work/app/www/marlet.js"
}

# The app's copy for the fallback engine: the legacy web view.
bench_fallback_app() {
  cp -r "$work/app" "$work/app-fallback"
  sed -i 's/"MLTWKWebViewEngine"/"MLTUIWebViewEngine"/' "$work/app-fallback/config.xml"
}
