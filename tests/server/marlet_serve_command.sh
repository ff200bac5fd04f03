#!/usr/bin/env bash
# Runs `marlet serve` as a user would: serves a folder, answers over a real socket, stops
# cleanly on SIGINT and SIGTERM, and refuses unusable arguments. Usage: $0 MARLET WORK_DIR
set -euo pipefail
marlet=$1
work=$2
rm -rf "$work"
mkdir -p "$work/www"
printf 'hello' > "$work/www/index.html"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Sends one raw request to 127.0.0.1:$1 and prints the whole answer.
http() {
    exec 3<>"/dev/tcp/127.0.0.1/$1"
    printf '%b' "$2" >&3
    cat <&3
    exec 3<&-
}

for signal in INT TERM; do
    "$marlet" serve --root "$work/www" --port 0 > "$work/out" 2> "$work/err" &
    pid=$!
    for _ in $(seq 50); do
        grep -q '^Serving' "$work/out" 2>/dev/null && break
        sleep 0.1
    done
    port=$(sed -n 's|^Serving .* at http://localhost:\([0-9]*\)/.*|\1|p' "$work/out")
    [ -n "$port" ] || fail "no port announced: $(cat "$work/out" "$work/err")"

    answer=$(http "$port" "GET $work/www/index.html HTTP/1.1\r\nHost: localhost:$port\r\nConnection: close\r\n\r\n")
    [[ $answer == "HTTP/1.1 200 OK"* ]] || fail "file request: $answer"
    [[ $answer == *$'\r\nServer: Tazel\r\n'* ]] || fail "server header: $answer"
    [[ $answer == *$'\r\n\r\nhello' ]] || fail "file body: $answer"
    answer=$(http "$port" "GET $work/www/index.html HTTP/1.1\r\nHost: example.com\r\nConnection: close\r\n\r\n")
    [[ $answer == "HTTP/1.1 421 "* ]] || fail "foreign host: $answer"
    answer=$(http "$port" "GET /etc/passwd HTTP/1.1\r\nHost: localhost:$port\r\nConnection: close\r\n\r\n")
    [[ $answer == "HTTP/1.1 404 "* ]] || fail "outside the root: $answer"

    kill -s "$signal" "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "exit status $status after SIG$signal"
    [ ! -s "$work/err" ] || fail "stderr after SIG$signal: $(cat "$work/err")"
done

expect_status() {
    local expected=$1
    shift
    local status=0
    "$marlet" serve "$@" > /dev/null 2> "$work/err" || status=$?
    [ "$status" -eq "$expected" ] || fail "serve $*: exit $status, expected $expected"
    [ -s "$work/err" ] || fail "serve $*: no message"
}
expect_status 2
expect_status 2 --root
expect_status 2 --root "$work/missing"
expect_status 2 --root "$work/www/index.html"
expect_status 2 --root "$work/www" --port 65536
expect_status 2 --root "$work/www" --port x
expect_status 2 --root "$work/www" --bogus

# A port already taken: a clear message and a failure status, not a crash.
python3 - "$work/port" <<'PY' &
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen()
s6 = socket.socket(socket.AF_INET6); s6.bind(("::1", s.getsockname()[1])); s6.listen()
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
time.sleep(30)
PY
holder=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
expect_status 1 --root "$work/www" --port "$(cat "$work/port")"
grep -q "Could not listen on 127.0.0.1 port $(cat "$work/port") (bind: Address already in use)" "$work/err" \
    || fail "busy port message: $(cat "$work/err")"
kill "$holder"
echo "marlet serve: all checks passed"
