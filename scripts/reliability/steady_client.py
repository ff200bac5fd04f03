#!/usr/bin/env python3
"""A normal client during an attack: one GET of FILE every 200 ms for SECONDS, each on a new
connection. Prints "STEADY DONE <requests> <200 answers> <failures> <p50 ms> <p99 ms> <max ms>".

usage: steady_client.py PORT FILE SECONDS
"""
import sys
import time

from http_probe import get, statuses

port, path, seconds = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
latencies = []
ok = failures = 0
end = time.monotonic() + seconds
while time.monotonic() < end:
    start = time.monotonic()
    try:
        answer = get(port, path)
        good = statuses(answer) == [200]
    except OSError:
        good = False
    latencies.append((time.monotonic() - start) * 1000)
    ok += good
    failures += not good
    time.sleep(0.2)
latencies.sort()
pick = lambda q: latencies[min(len(latencies) - 1, int(q * len(latencies)))] if latencies else 0
print("STEADY DONE %d %d %d %.1f %.1f %.1f" %
      (len(latencies), ok, failures, pick(0.5), pick(0.99), latencies[-1] if latencies else 0),
      flush=True)
