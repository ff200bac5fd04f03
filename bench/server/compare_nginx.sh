#!/usr/bin/env bash
# Serves the same files with `marlet serve` and with nginx (2 workers, sendfile on, access log
# off, both on loopback) and loads each with wrk in turn, printing requests/s for a 4 KiB file,
# MB/s for a 1 MiB file, requests/s over 500 files of 20 KiB fetched whole and revalidated
# (If-None-Match with each file's current ETag: 304 without a body), and the ratio of marlet to
# nginx. Then checks marlet's resident memory before and after a long run with many connections.
#
# The machine may be shared: each measure is taken ROUNDS times, the servers taking turns, and
# the best of each is kept; the servers' CPU time per request (all their processes and threads,
# lowest seen) is printed beside, as it depends less on what else runs.
#
# usage: bench/server/compare_nginx.sh [MARLET_BINARY]
#   DURATION (10s), ROUNDS (3), CONNECTIONS (32), THREADS (2), SOAK_DURATION (60s),
#   SOAK_CONNECTIONS (256), SOAK_WARMUP (30s), PRIORITY=high (as root: servers and wrk run at
#   nice -20, so that other work on a shared machine disturbs the figures less)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
marlet=${1:-$here/../../build-server-rel/apps/marlet/marlet}
duration=${DURATION:-10s}
rounds=${ROUNDS:-3}
connections=${CONNECTIONS:-32}
threads=${THREADS:-2}
soak_duration=${SOAK_DURATION:-60s}
soak_connections=${SOAK_CONNECTIONS:-256}
soak_warmup=${SOAK_WARMUP:-30s}
marlet_port=${MARLET_PORT:-18080}
nginx_port=${NGINX_PORT:-18081}

[ -x "$marlet" ] || { echo "no marlet binary at $marlet (build it in Release first)" >&2; exit 1; }
command -v wrk > /dev/null || { echo "wrk is not installed" >&2; exit 1; }
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
if [ "${PRIORITY:-}" = high ]; then
    renice -n -20 -p $$ > /dev/null  # inherited by the servers and every wrk run
fi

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
assets=500
mkdir -p "$work/www/assets"
chmod 755 "$work/www/assets"
for i in $(seq "$assets"); do head -c 20480 /dev/urandom > "$work/www/assets/$i.bin"; done
chmod 644 "$work/www/assets/"*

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
nginx_pid=$!
pids+=($nginx_pid)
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

# Prints the requests per second wrk measured for one URL (URL CONNECTIONS DURATION).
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

# A wrk script that asks for the 500 assets in turn (PORT MODE): whole, or with the ETag each
# server gave the file, checked here to be answered with 304.
asset_script() {
    local port=$1 mode=$2 script="$work/assets-$1-$2.lua" i etag
    echo "local paths, tags = {}, {}" > "$script"
    for i in $(seq "$assets"); do
        local path="$work/www/assets/$i.bin"
        echo "paths[$i] = '$path'" >> "$script"
        if [ "$mode" = revalidated ]; then
            etag=$(curl -sfI "http://127.0.0.1:$port$path" | tr -d '\r' | awk -F': ' 'tolower($1) == "etag" { print $2 }')
            [ -n "$etag" ] || { echo "no ETag from port $port for $path" >&2; exit 1; }
            [ "$(curl -s -o /dev/null -w '%{http_code}' -H "If-None-Match: $etag" \
                "http://127.0.0.1:$port$path")" = 304 ] || { echo "no 304 from port $port" >&2; exit 1; }
            echo "tags[$i] = '$etag'" >> "$script"
        fi
    done
    cat >> "$script" << 'LUA'
local i = 0
request = function()
    i = i % #paths + 1
    local headers = {}
    if tags[i] then headers["If-None-Match"] = tags[i] end
    return wrk.format("GET", paths[i], headers)
end
LUA
    echo "$script"
}

# Short warm-up so that both servers have their files in the page cache.
for port in "$marlet_port" "$nginx_port"; do
    requests_per_second "$(url "$port" small.bin)" "$connections" 2s > /dev/null
done

# CPU time, in clock ticks, that a server's processes (all threads) have used so far.
cpu_ticks() {
    local total=0 pid
    for pid in "$@"; do
        total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat")))
    done
    echo "$total"
}

# Prints "REQUESTS_PER_SECOND CPU_MICROSECONDS_PER_REQUEST" for one run against one server
# (URL PIDS...); with WRK_SCRIPT set, that script chooses the requests.
measure() {
    local url=$1 pids=("${@:2}") before after out
    before=$(cpu_ticks "${pids[@]}")
    out=$(wrk -t"$threads" -c"$connections" -d"$duration" ${WRK_SCRIPT:+-s "$WRK_SCRIPT"} "$url")
    after=$(cpu_ticks "${pids[@]}")
    if grep -q 'Non-2xx' <<< "$out"; then
        echo "error answers from $url:" >&2
        echo "$out" >&2
        exit 1
    fi
    awk -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" '
        / requests in / { requests = $1 }
        /^Requests\/sec:/ { rate = $2 }
        END { printf "%s %.2f\n", rate, ticks * 1e6 / hz / requests }' <<< "$out"
}

# Keeps the highest rate and the lowest CPU time per request seen so far for one row.
declare -A rate cpu
record() {
    local key=$1 result
    read -r -a result <<< "$2"
    rate[$key]=$(awk -v a="${rate[$key]:-0}" -v b="${result[0]}" 'BEGIN { print (b > a ? b : a) }')
    cpu[$key]=$(awk -v a="${cpu[$key]:-1e9}" -v b="${result[1]}" 'BEGIN { print (b < a ? b : a) }')
}

nginx_pids=("$nginx_pid" $(pgrep -P "$nginx_pid"))
declare -A scripts
for mode in whole revalidated; do
    scripts[marlet_$mode]=$(asset_script "$marlet_port" "$mode")
    scripts[nginx_$mode]=$(asset_script "$nginx_port" "$mode")
done
for _ in $(seq "$rounds"); do
    for file in small large; do
        record "marlet_$file" "$(measure "$(url "$marlet_port" "$file.bin")" "$marlet_pid")"
        record "nginx_$file" "$(measure "$(url "$nginx_port" "$file.bin")" "${nginx_pids[@]}")"
    done
    for mode in whole revalidated; do
        record "marlet_$mode" "$(WRK_SCRIPT=${scripts[marlet_$mode]} measure \
            "http://127.0.0.1:$marlet_port/" "$marlet_pid")"
        record "nginx_$mode" "$(WRK_SCRIPT=${scripts[nginx_$mode]} measure \
            "http://127.0.0.1:$nginx_port/" "${nginx_pids[@]}")"
    done
done

echo
echo "wrk -t$threads -c$connections -d$duration, best of $rounds rounds, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v ms="${rate[marlet_small]}" -v ns="${rate[nginx_small]}" -v ml="${rate[marlet_large]}" \
    -v nl="${rate[nginx_large]}" -v cms="${cpu[marlet_small]}" -v cns="${cpu[nginx_small]}" \
    -v cml="${cpu[marlet_large]}" -v cnl="${cpu[nginx_large]}" \
    -v mw="${rate[marlet_whole]}" -v nw="${rate[nginx_whole]}" -v cmw="${cpu[marlet_whole]}" \
    -v cnw="${cpu[nginx_whole]}" -v mr="${rate[marlet_revalidated]}" \
    -v nr="${rate[nginx_revalidated]}" -v cmr="${cpu[marlet_revalidated]}" \
    -v cnr="${cpu[nginx_revalidated]}" '
BEGIN {
    mib = 1048576 / 1e6
    printf "| %-18s | %10s | %10s | %6s | %16s | %15s |\n", "file", "marlet", "nginx", "ratio",
           "marlet CPU/req", "nginx CPU/req"
    printf "|%s|%s|%s|%s|%s|%s|\n", "--------------------", "------------", "------------",
           "--------", "------------------", "-----------------"
    printf "| %-18s | %10.0f | %10.0f | %5.2fx | %13.1f us | %12.1f us |\n",
           "4 KiB, requests/s", ms, ns, ms / ns, cms, cns
    printf "| %-18s | %10.0f | %10.0f | %5.2fx | %13.1f us | %12.1f us |\n",
           "1 MiB, MB/s", ml * mib, nl * mib, ml / nl, cml, cnl
    printf "| %-18s | %10.0f | %10.0f | %5.2fx | %13.1f us | %12.1f us |\n",
           "500x20 KiB, req/s", mw, nw, mw / nw, cmw, cnw
    printf "| %-18s | %10.0f | %10.0f | %5.2fx | %13.1f us | %12.1f us |\n",
           "  same, 304s, req/s", mr, nr, mr / nr, cmr, cnr
}'

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# The first minute with many connections grows the allocator's per-thread pools to a plateau
# (about 14 MiB here); what must not grow is the memory between a warmed-up server and the end
# of the long run.
rss_idle=$(rss_kib "$marlet_pid")
requests_per_second "$(url "$marlet_port" small.bin)" "$soak_connections" "$soak_warmup" > /dev/null
rss_before=$(rss_kib "$marlet_pid")
requests_per_second "$(url "$marlet_port" small.bin)" "$soak_connections" "$soak_duration" > /dev/null
rss_after=$(rss_kib "$marlet_pid")
echo
awk -v i="$rss_idle" -v b="$rss_before" -v a="$rss_after" -v c="$soak_connections" \
    -v w="$soak_warmup" -v d="$soak_duration" 'BEGIN {
    printf "marlet resident memory with %d connections: %d KiB idle, %d KiB after a %s warm-up, %d KiB after %s more (%+.1f%%)\n",
           c, i, b, w, a, d, (a - b) * 100 / b
}'
