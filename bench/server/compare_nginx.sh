#!/usr/bin/env bash
# Serves the same files with `marlet serve` and with nginx (2 workers, sendfile on, access log
# off, both on loopback) and loads each with wrk in turn, printing requests/s for a 4 KiB file,
# MB/s for a 1 MiB file and the ratio of marlet to nginx. Then checks marlet's resident memory
# before and after a long run with many connections.
#
# The machine may be shared: each measure is taken ROUNDS times, the servers taking turns, and
# the best of each is kept.
#
# usage: bench/server/compare_nginx.sh [MARLET_BINARY]
#   DURATION (10s), ROUNDS (3), CONNECTIONS (32), THREADS (2), SOAK_DURATION (60s),
#   SOAK_CONNECTIONS (256)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
marlet=${1:-$here/../../build-server-rel/apps/marlet/marlet}
duration=${DURATION:-10s}
rounds=${ROUNDS:-3}
connections=${CONNECTIONS:-32}
threads=${THREADS:-2}
soak_duration=${SOAK_DURATION:-60s}
soak_connections=${SOAK_CONNECTIONS:-256}
marlet_port=${MARLET_PORT:-18080}
nginx_port=${NGINX_PORT:-18081}

[ -x "$marlet" ] || { echo "no marlet binary at $marlet (build it in Release first)" >&2; exit 1; }
command -v wrk > /dev/null || { echo "wrk is not installed" >&2; exit 1; }
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d /tmp/marlet-bench-XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/nginx"
# nginx workers may run as another user (nobody when started by root).
chmod 755 "$work" "$work/www"
head -c 4096 /dev/urandom > "$work/www/small.bin"
head -c 1048576 /dev/urandom > "$work/www/large.bin"
chmod 644 "$work/www/"*

cat > "$work/nginx/nginx.conf" << CONF
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
    access_log off;
    sendfile on;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    default_type application/octet-stream;
    server {
        listen 127.0.0.1:$nginx_port;
        location / { root /; }
    }
}
CONF

"$nginx_bin" -c "$work/nginx/nginx.conf" -p "$work/nginx" &
pids+=($!)
"$marlet" serve --root "$work/www" --port "$marlet_port" > "$work/marlet.out" &
marlet_pid=$!
pids+=($marlet_pid)

wait_for() {
    for _ in $(seq 100); do
        (exec 3<> "/dev/tcp/127.0.0.1/$1") 2> /dev/null && return 0
        sleep 0.1
    done
    echo "nothing listens on port $1" >&2
    exit 1
}
wait_for "$marlet_port"
wait_for "$nginx_port"

# Prints the requests per second wrk measured for one URL.
requests_per_second() {
    local out
    out=$(wrk -t"$threads" -c"$2" -d"$3" "$1")
    if grep -q 'Non-2xx' <<< "$out"; then
        echo "error answers from $1:" >&2
        echo "$out" >&2
        exit 1
    fi
    awk '/^Requests\/sec:/ { print $2 }' <<< "$out"
}

url() { echo "http://127.0.0.1:$1$work/www/$2"; }

# Short warm-up so that both servers have their files in the page cache.
for port in "$marlet_port" "$nginx_port"; do
    requests_per_second "$(url "$port" small.bin)" "$connections" 2s > /dev/null
done

best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }
marlet_small=0 nginx_small=0 marlet_large=0 nginx_large=0
for _ in $(seq "$rounds"); do
    marlet_small=$(best "$marlet_small" "$(requests_per_second "$(url "$marlet_port" small.bin)" "$connections" "$duration")")
    nginx_small=$(best "$nginx_small" "$(requests_per_second "$(url "$nginx_port" small.bin)" "$connections" "$duration")")
    marlet_large=$(best "$marlet_large" "$(requests_per_second "$(url "$marlet_port" large.bin)" "$connections" "$duration")")
    nginx_large=$(best "$nginx_large" "$(requests_per_second "$(url "$nginx_port" large.bin)" "$connections" "$duration")")
done

echo
echo "wrk -t$threads -c$connections -d$duration, best of $rounds rounds, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v ms="$marlet_small" -v ns="$nginx_small" -v ml="$marlet_large" -v nl="$nginx_large" '
BEGIN {
    mib = 1048576 / 1e6
    printf "| %-26s | %12s | %12s | %7s |\n", "file", "marlet", "nginx", "ratio"
    printf "|%s|%s|%s|%s|\n", "----------------------------", "--------------", "--------------", "---------"
    printf "| %-26s | %12.0f | %12.0f | %6.2fx |\n", "4 KiB, requests/s", ms, ns, ms / ns
    printf "| %-26s | %12.0f | %12.0f | %6.2fx |\n", "1 MiB, MB/s", ml * mib, nl * mib, ml / nl
}'

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# The first run with many connections grows the allocator's pools once; what must not grow is
# the memory between a warmed-up server and the end of the long run.
rss_idle=$(rss_kib "$marlet_pid")
requests_per_second "$(url "$marlet_port" small.bin)" "$soak_connections" 5s > /dev/null
rss_before=$(rss_kib "$marlet_pid")
requests_per_second "$(url "$marlet_port" small.bin)" "$soak_connections" "$soak_duration" > /dev/null
rss_after=$(rss_kib "$marlet_pid")
echo
awk -v i="$rss_idle" -v b="$rss_before" -v a="$rss_after" -v c="$soak_connections" -v d="$soak_duration" 'BEGIN {
    printf "marlet resident memory: %d KiB idle, %d KiB after a 5s warm-up and %d KiB after %s more, with %d connections (%+.1f%%)\n",
           i, b, a, d, c, (a - b) * 100 / b
}'
