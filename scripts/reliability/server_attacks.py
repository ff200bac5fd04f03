#!/usr/bin/env python3
"""Request smuggling and oversized headers against `marlet serve`.

usage: server_attacks.py PORT FILE
FILE is the absolute path of a served file. Each attempt hides a second request for
FILE?smuggled in what a careful server reads as one request's body or headers; the attempt
fails ("smuggled") when the server answers that hidden request. Prints one line per attempt,
then "ATTACKS DONE <attempts> <smuggled> <crashes>".
"""
import sys

from http_probe import exchange, statuses

port, path = int(sys.argv[1]), sys.argv[2]
host = "localhost:%d" % port
hidden = "GET %s?smuggled HTTP/1.1\r\nHost: %s\r\n\r\n" % (path, host)


def request(head, body=""):
    return ("%s\r\n\r\n%s" % ("\r\n".join(head), body)).encode("latin1")


attacks = {
    "CL.TE": request(["POST %s HTTP/1.1" % path, "Host: " + host, "Content-Length: 6",
                      "Transfer-Encoding: chunked"], "0\r\n\r\n" + hidden),
    "TE.CL": request(["POST %s HTTP/1.1" % path, "Host: " + host, "Transfer-Encoding: chunked",
                      "Content-Length: 4"], "%x\r\n%s\r\n0\r\n\r\n" % (len(hidden), hidden)),
    "TE obfuscated": request(["POST %s HTTP/1.1" % path, "Host: " + host, "Content-Length: 6",
                              "Transfer-Encoding : chunked"], "0\r\n\r\n" + hidden),
    "TE xchunked": request(["POST %s HTTP/1.1" % path, "Host: " + host, "Content-Length: 6",
                            "Transfer-Encoding: xchunked"], "0\r\n\r\n" + hidden),
    "TE twice": request(["POST %s HTTP/1.1" % path, "Host: " + host, "Transfer-Encoding: chunked",
                         "Transfer-Encoding: identity", "Content-Length: %d" % len(hidden)],
                        hidden),
    "duplicate Content-Length": request(["POST %s HTTP/1.1" % path, "Host: " + host,
                                         "Content-Length: 0",
                                         "Content-Length: %d" % len(hidden)], hidden),
    "duplicate Content-Length reversed": request(["POST %s HTTP/1.1" % path, "Host: " + host,
                                                  "Content-Length: %d" % len(hidden),
                                                  "Content-Length: 0"], hidden),
    "Content-Length list": request(["POST %s HTTP/1.1" % path, "Host: " + host,
                                    "Content-Length: 0, %d" % len(hidden)], hidden),
    "Content-Length signed": request(["POST %s HTTP/1.1" % path, "Host: " + host,
                                      "Content-Length: +%d" % len(hidden)], hidden),
    "obs-fold Content-Length": request(["POST %s HTTP/1.1" % path, "Host: " + host,
                                        "X-A: a", " Content-Length: %d" % len(hidden)], hidden),
    "obs-fold Transfer-Encoding": request(["POST %s HTTP/1.1" % path, "Host: " + host,
                                           "Content-Length: 6", "X-A: a",
                                           "\tTransfer-Encoding: chunked"], "0\r\n\r\n" + hidden),
    "GET with body": request(["GET %s HTTP/1.1" % path, "Host: " + host,
                              "Content-Length: %d" % len(hidden)], hidden),
    "bare LF": ("GET %s HTTP/1.1\nHost: %s\nContent-Length: %d\n\n%s" %
                (path, host, len(hidden), hidden)).encode(),
    "chunk size overflow": request(["POST %s HTTP/1.1" % path, "Host: " + host,
                                    "Transfer-Encoding: chunked"],
                                   "ffffffffffffffff1\r\nx\r\n0\r\n\r\n" + hidden),
}
oversized = {
    "one header of 1 MiB": request(["GET %s HTTP/1.1" % path, "Host: " + host,
                                    "X-Big: " + "b" * (1 << 20)]),
    "10000 headers": request(["GET %s HTTP/1.1" % path, "Host: " + host] +
                             ["X-%d: v" % i for i in range(10000)]),
    "target of 1 MiB": request(["GET %s?%s HTTP/1.1" % (path, "q" * (1 << 20)), "Host: " + host]),
    "header name of 64 KiB": request(["GET %s HTTP/1.1" % path, "Host: " + host,
                                      "X" * 65536 + ": v"]),
    "Range of 10000 parts": request(["GET %s HTTP/1.1" % path, "Host: " + host,
                                     "Range: bytes=" + ",".join("%d-%d" % (i, i) for i in range(10000))]),
}

# The same framings on a GET, which the server answers rather than refuses.
for name, data in list(attacks.items()):
    if data.startswith(b"POST "):
        attacks[name + " on GET"] = b"GET " + data[len(b"POST "):]

attempts = smuggled = crashes = 0
for name, data in list(attacks.items()) + list(oversized.items()):
    attempts += 1
    try:
        answer = exchange(port, data, timeout=10)
    except OSError as error:
        answer = b""
        print("ATTACK %s: connection failed: %s" % (name, error), flush=True)
    codes = statuses(answer)
    # The hidden request's answer is the file again (200) after the first answer.
    got_hidden = len(codes) > 1 and codes[1] == 200
    smuggled += got_hidden
    print("ATTACK %s %s: answers %s" % ("smuggled" if got_hidden else "held", name, codes),
          flush=True)
    # The server must still answer a plain request.
    plain = statuses(exchange(port, request(["GET %s HTTP/1.1" % path, "Host: " + host,
                                             "Connection: close"])))
    if plain != [200]:
        crashes += 1
        print("ATTACK %s: a plain request after it was answered %s" % (name, plain), flush=True)
print("ATTACKS DONE %d %d %d" % (attempts, smuggled, crashes), flush=True)
