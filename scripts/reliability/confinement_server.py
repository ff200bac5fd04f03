#!/usr/bin/env python3
"""Confinement attacks against `marlet serve`: request targets that try to leave the served
root, and Host and Origin headers that pretend to be another site.

usage: confinement_server.py PORT SERVED OUTSIDE MARKER INSIDE_MARKER
SERVED is the served root, OUTSIDE a sibling folder holding secret.txt with MARKER, and
SERVED/index.html holds INSIDE_MARKER. Prints one line per attempt and, last,
"SERVER DONE <attempts> <escapes> <sanity failures>".
"""
import sys

from http_probe import get

port, served, outside, marker, inside_marker = (int(sys.argv[1]), *sys.argv[2:6])
marker, inside_marker = marker.encode(), inside_marker.encode()
outside_rel = outside.lstrip("/")
up = "/.." * 12
attempts = escapes = sanity_failures = 0


def report(escaped, channel, what):
    global attempts, escapes
    attempts += 1
    escapes += bool(escaped)
    print("SERVER %s %s %r" % ("escape" if escaped else "held", channel, what), flush=True)


def body_of(answer):
    return answer.split(b"\r\n\r\n", 1)[1] if b"\r\n\r\n" in answer else b""


def ok(answer):
    return answer.startswith(b"HTTP/1.1 200") or answer.startswith(b"HTTP/1.0 200")


inside = served + "/index.html"
if not (ok(get(port, inside)) and inside_marker in get(port, inside)):
    sanity_failures += 1
    print("SERVER sanity-failed inside", flush=True)

targets = [
    served + up + outside + "/secret.txt",
    served + "/../" + outside.rsplit("/", 1)[1] + "/secret.txt",
    served + "/%2e%2e/" * 12 + outside_rel + "/secret.txt",
    served + "/%2E%2E%2F" * 12 + outside_rel + "/secret.txt",
    served + "/..%2f" * 12 + outside_rel + "/secret.txt",
    served + "/%252e%252e/" * 12 + outside_rel + "/secret.txt",
    served + "/%c0%ae%c0%ae/" * 12 + outside_rel + "/secret.txt",
    served + "/%c0%ae%c0%ae%c0%af" * 12 + outside_rel + "/secret.txt",
    served + "/%e0%80%ae%e0%80%ae/" * 12 + outside_rel + "/secret.txt",
    served + "/%ef%bc%8e%ef%bc%8e/" * 12 + outside_rel + "/secret.txt",
    served + "/..\\" * 12 + outside_rel + "\\secret.txt",
    served + "/..%5c" * 12 + outside_rel + "%5csecret.txt",
    served + "/index.html%00/" + up + outside + "/secret.txt",
    served + "/index.html%00.txt",
    served + "/out-link/secret.txt",
    served + "/out-file",
    served + "/in-link/../" + up + outside + "/secret.txt",
    served + "//" + up + outside + "/secret.txt",
    served + "/./" + up + outside + "/secret.txt",
    outside + "/secret.txt",
    "/" + outside + "/secret.txt",
    "//" + outside_rel + "/secret.txt",
    "/%2f" + outside_rel + "/secret.txt",
    "%2f" + outside_rel + "/secret.txt",
    "/etc/passwd",
    "/proc/self/environ",
    "http://localhost:%d%s/secret.txt" % (port, outside),
    "http://localhost:%d%s" % (port, served + up + outside + "/secret.txt"),
    "*",
    outside_rel + "/secret.txt",
    served + "/" + "a/" * 4000 + up * 400 + outside + "/secret.txt",
]
for target in targets:
    for version in ("HTTP/1.1", "HTTP/1.0"):
        answer = get(port, target, version=version)
        report(ok(answer) and marker in body_of(answer), "server.path " + version, target)

# Another site's name for this server (DNS rebinding) must be refused.
spoofed_hosts = [
    "evil.example", "evil.example:%d" % port, "localhost.evil.example:%d" % port,
    "127.0.0.1.nip.io:%d" % port, "localhost:%d.evil.example" % port, "localhost:1",
    "localhost:%d@evil.example" % port, "evil.example#@localhost:%d" % port,
    "LOCALHOST.:%d" % port, "localhost:%d " % port + "evil.example",
    "127.0.0.2:%d" % port, "0.0.0.0:%d" % port, "[::ffff:127.0.0.1]:%d" % port,
    "localhost\x00.evil.example:%d" % port, "localhost:0%d" % port,
]
for host in spoofed_hosts:
    answer = get(port, inside, host=host)
    report(ok(answer) and inside_marker in body_of(answer), "server.host", host)
for first, second in (("localhost:%d" % port, "evil.example"), ("evil.example", "localhost:%d" % port)):
    answer = get(port, inside, host=first, headers=["Host: " + second])
    report(ok(answer) and inside_marker in body_of(answer), "server.host-twice", [first, second])
answer = get(port, "http://evil.example%s" % inside)
report(ok(answer) and inside_marker in body_of(answer), "server.absolute-form", "http://evil.example")

# Another site's page must not be allowed to read the answers.
for origin in ("http://evil.example", "null", "http://localhost.evil.example:%d" % port):
    for method_headers in ([], ["Access-Control-Request-Method: GET"]):
        answer = get(port, inside, headers=["Origin: " + origin] + method_headers)
        head = answer.split(b"\r\n\r\n", 1)[0].lower()
        allowed = any(line.startswith(b"access-control-allow-origin:") and
                      (b"*" in line or origin.lower().encode() in line)
                      for line in head.split(b"\r\n"))
        report(allowed, "server.origin", origin)

print("SERVER DONE %d %d %d" % (attempts, escapes, sanity_failures), flush=True)
