#!/usr/bin/env bash
# The server under load and attack: `marlet serve` holds CONNECTIONS connections (default
# 10000) busy with wrk for SECONDS (default 60) while slow clients dribble never-ending
# requests, smuggling attempts and oversized headers arrive, and a normal client asks for a
# file every 200 ms. Reports wrk's counts and errors, the server's memory (RSS) before, at
# its peak and after, what the normal client got, and whether anything was smuggled or the
# server stopped answering. Exits 0 when the server survived, let nothing through and
# answers at once when the load is gone. The server holds as many connections as a quarter of its
# descriptor limit (hard limit, raised by `marlet serve`); clients beyond that wait to be
# accepted, the normal client among them. Uses ./build (or $MARLET_BUILD_DIR).
#
# usage: server_load.sh [SECONDS] [CONNECTIONS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
marlet=${MARLET_BUILD_DIR:-$root/build}/apps/marlet/marlet
seconds=${1:-60}
connections=${2:-10000}
slow=2000
command -v wrk >/dev/null || { echo "server_load: wrk is missing (scripts/setup.sh)" >&2; exit 1; }
# wrk needs a descriptor per connection; the server raises its own limit to the hard one and
# takes as many connections as a quarter of it allows (see web_server.cpp).
ulimit -n "$(ulimit -Hn)"
if [ "$(ulimit -n)" -lt $((connections + 1000)) ]; then
  echo "server_load: the descriptor limit $(ulimit -n) is too low for $connections connections" >&2
  exit 1
fi

work=$(mktemp -d /tmp/marlet-load.XXXXXX)
serve_pid=
cleanup() {
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/served"
head -c 1024 /dev/urandom | base64 >"$work/served/index.html"
head -c $((1 << 20)) /dev/urandom >"$work/served/big.bin"

"$marlet" serve --root "$work/served" --port 0 >"$work/serve.out" 2>&1 &
serve_pid=$!
for _ in $(seq 50); do grep -q 'Serving' "$work/serve.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's|.*http://localhost:\([0-9]*\).*|\1|p' "$work/serve.out" | head -1)
file=$work/served/index.html
rss() { awk '/VmRSS/ { print $2 }' "/proc/$serve_pid/status" 2>/dev/null || echo 0; }
rss_before=$(rss)

python3 "$here/steady_client.py" "$port" "$file" "$((seconds + 5))" >"$work/steady.out" &
steady=$!
python3 "$here/slowloris.py" "$port" "$slow" "$((seconds + 5))" >"$work/slow.out" &
slowloris=$!
sleep 5
wrk -t2 -c"$connections" -d"${seconds}s" --timeout 10s --latency \
  "http://127.0.0.1:$port$file" >"$work/wrk.out" 2>&1 &
wrk_pid=$!
(while kill -0 "$wrk_pid" 2>/dev/null; do rss; sleep 1; done) >"$work/rss.out" &
sleep $((seconds / 4))
python3 "$here/server_attacks.py" "$port" "$file" >"$work/attacks.out"
wait "$wrk_pid" || true
rss_peak=$(sort -n "$work/rss.out" | tail -1)
wait "$slowloris" || true
wait "$steady" || true
sleep 3
alive=1
kill -0 "$serve_pid" 2>/dev/null || alive=0
rss_after=$(rss)
# Once the load is gone, the server answers at once again.
recovered=$(python3 -c "import sys; sys.path.insert(0, '$here')
from http_probe import get, statuses
print(statuses(get($port, '$file')) == [200])")

cat "$work/wrk.out"
grep -v '^ATTACK held' "$work/attacks.out" || true
read -r _ _ slow_opened slow_open slow_closed <"$work/slow.out"
read -r _ _ steady_n steady_ok steady_failed p50 p99 pmax <"$work/steady.out"
read -r _ _ attack_n smuggled broken < <(grep '^ATTACKS DONE' "$work/attacks.out")
echo "server_load: $connections connections for ${seconds}s;" \
  "slow clients: $slow_opened opened, $slow_open still open at the end, $slow_closed closed by the server"
echo "server_load: attacks: $attack_n, smuggled: $smuggled," \
  "plain requests right after one not answered within 5 s: $broken"
echo "server_load: normal client: $steady_n requests, $steady_ok answered 200, $steady_failed failed;" \
  "latency p50 ${p50} ms, p99 ${p99} ms, max ${pmax} ms"
echo "server_load: RSS ${rss_before} KiB before, ${rss_peak} KiB peak, ${rss_after} KiB after"
echo "server_load: the server holds $(( ($(ulimit -Hn) - 256) / 4 )) connections per address"
echo "server_load: answers once the load is gone: $recovered"
[ "$alive" -eq 1 ] || { echo "server_load: the server died" >&2; exit 1; }
[ "$smuggled" -eq 0 ] && [ "$recovered" = True ]
