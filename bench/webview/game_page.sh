# Sourced by the game page benchmarks after bench_setup.sh: the PixiJS game page of game/ as an app for
# each engine ($work/app, $work/app-fallback), its www/ served for the raw program on a plain
# loopback HTTP server ($port), the device's pixel ratio for every program. KEEP=1 keeps $work.
pixi="$root/js/node_modules/pixi.js/dist/pixi.min.js"
if [ ! -f "$pixi" ]; then
  echo "$pixi is missing: run scripts/setup.sh (npm ci in js/)" >&2
  exit 1
fi

bench_work
cp -r "$root/bench/webview/game" "$work/app"
cp "$root/bench/webview/app/Info.plist" "$work/app/"
cp "$root/js/marlet.js" "$work/app/www/marlet.js"
mkdir -p "$work/app/www/lib"
cp "$pixi" "$work/app/www/lib/"
cp -r "$root/tests/e2e/apps/games/assets" "$work/app/www/assets"
bench_fallback_app
# Both programs see the device's pixel ratio.
export GDK_SCALE=2

python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/app/www" >"$work/http.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT
for _ in $(seq 50); do
  port="$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$work/http.log")"
  [ -n "$port" ] && break
  sleep 0.1
done
