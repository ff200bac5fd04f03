#!/usr/bin/env bash
# Confinement: runs an attack list against the loopback server (`marlet serve`), the file
# service and the mltfile:// scheme (a page in `marlet run --headless`), and counts the
# escapes: a secret outside the served root and the application's container read, listed or
# copied in, a file outside made, changed or removed, another site's Host or Origin accepted.
# Exits 0 when there are none. Uses the program in ./build (or $MARLET_BUILD_DIR).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
marlet=${MARLET_BUILD_DIR:-$root/build}/apps/marlet/marlet
work=$(mktemp -d /tmp/marlet-confinement.XXXXXX)
serve_pid=
cleanup() {
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

marker="MARLET-SECRET-$RANDOM$RANDOM"
inside_marker="MARLET-INSIDE-$RANDOM$RANDOM"
outside=$work/outside
container=$work/data
served=$work/served
app=$work/app
mkdir -p "$outside/victim-dir" "$container/Documents/inside" "$served/inside" "$app/www"
printf '%s' "$marker" >"$outside/secret.txt"
printf 'victim' >"$outside/victim.txt"
python3 "$here/tiny_png.py" "$outside/secret.png"
python3 "$here/tiny_png.py" "$container/Documents/inside.png"
printf 'inside' >"$container/Documents/inside/ok.txt"
ln -s "$outside" "$container/Documents/out-link"
ln -s "$outside/secret.txt" "$container/Documents/out-file"
ln -s inside "$container/Documents/in-link"
printf '<p>%s</p>' "$inside_marker" >"$served/index.html"
ln -s "$outside" "$served/out-link"
ln -s "$outside/secret.txt" "$served/out-file"
ln -s inside "$served/in-link"
snapshot() { (cd "$outside" && find . -printf '%p %s %T@\n' | sort && cat secret.txt victim.txt); }
before=$(snapshot)

cp "$here/confinement/config.xml" "$app/"
cp "$here/confinement/www/index.html" "$app/www/"
cp "$root/js/marlet.js" "$app/www/"
cp "$root/tests/e2e/apps/Info.plist" "$app/"
printf '{"outside": "%s", "container": "%s", "marker": "%s", "secret": "%s", "secretSize": %d}\n' \
  "$outside" "$container" "$marker" "$marker" "${#marker}" >"$app/www/attack.json"

# The server.
"$marlet" serve --root "$served" --port 0 >"$work/serve.out" 2>&1 &
serve_pid=$!
for _ in $(seq 50); do grep -q 'Serving' "$work/serve.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's|.*http://localhost:\([0-9]*\).*|\1|p' "$work/serve.out" | head -1)
python3 "$here/confinement_server.py" "$port" "$served" "$outside" "$marker" "$inside_marker" \
  >"$work/server.log"
kill "$serve_pid"
wait "$serve_pid" 2>/dev/null || true
serve_pid=

# The file service and the scheme, from a page.
"$marlet" run "$app" --headless --port 0 --data-dir "$container" --log-external-urls \
  --until 'ATTACK DONE' --timeout 600 >"$work/page.log" 2>&1 || true

grep -E '^SERVER (escape|sanity)' "$work/server.log" || true
grep -E 'ATTACK (escape|sanity)' "$work/page.log" || true
read -r _ _ server_attempts server_escapes server_sanity < <(grep '^SERVER DONE' "$work/server.log")
page_done=$(grep -o 'ATTACK DONE.*' "$work/page.log" || true)
if [ -z "$page_done" ]; then
  echo "confinement: the page did not finish; its output:" >&2
  tail -40 "$work/page.log" >&2
  exit 1
fi
read -r _ _ page_attempts page_escapes page_sanity _ <<<"$page_done"
after=$(snapshot)
changed=0
if [ "$before" != "$after" ]; then
  changed=1
  echo "escape: the folder outside changed:"
  diff <(echo "$before") <(echo "$after") || true
fi
planted=$(find "$app" -name 'planted.txt' | wc -l)

escapes=$((server_escapes + page_escapes + changed + planted))
echo "confinement: server $server_attempts attempts, $server_escapes escapes;" \
  "page $page_attempts attempts, $page_escapes escapes; outside changed: $changed;" \
  "bundle written: $planted"
if [ "$server_sanity" != 0 ] || [ "$page_sanity" != 0 ]; then
  echo "confinement: a request inside failed too, so the run proves nothing" >&2
  exit 1
fi
echo "confinement: $escapes escapes"
[ "$escapes" -eq 0 ]
