#!/usr/bin/env python3
"""Slow clients: opens CONNECTIONS connections to the server and keeps each one alive by
sending its request one header byte every few seconds, never finishing it, for SECONDS.

usage: slowloris.py PORT CONNECTIONS SECONDS
Prints "SLOW DONE <opened> <still open at the end> <closed by the server>".
"""
import random
import socket
import sys
import time

port, wanted, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
sockets = []
for _ in range(wanted):
    try:
        sock = socket.create_connection(("127.0.0.1", port), timeout=2)
        sock.sendall(b"GET /?%d HTTP/1.1\r\nHost: localhost:%d\r\n" % (random.randrange(1 << 30), port))
        sock.setblocking(False)
        sockets.append(sock)
    except OSError:
        break
opened = len(sockets)
closed = 0
end = time.monotonic() + seconds
while time.monotonic() < end and sockets:
    alive = []
    for sock in sockets:
        try:
            sock.send(b"X-a: b\r\n"[random.randrange(8):][:1] or b"x")
            alive.append(sock)
        except (BlockingIOError, InterruptedError):
            alive.append(sock)
        except OSError:
            closed += 1
            sock.close()
    sockets = alive
    time.sleep(min(5.0, max(0.0, end - time.monotonic())))
print("SLOW DONE %d %d %d" % (opened, len(sockets), closed), flush=True)
for sock in sockets:
    sock.close()
