"""Raw HTTP/1.1 over a socket, for requests no client library would send."""
import socket


def exchange(port, data, timeout=5.0, host="127.0.0.1"):
    """Sends the bytes, returns everything the server answers until it closes or goes quiet."""
    with socket.create_connection((host, port), timeout=timeout) as sock:
        sock.sendall(data)
        try:
            sock.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        chunks = []
        try:
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                chunks.append(chunk)
        except (socket.timeout, ConnectionResetError):
            pass
    return b"".join(chunks)


def statuses(answer):
    """The status codes of every response in the answer, in order."""
    codes = []
    for line in answer.split(b"\r\n"):
        if line.startswith(b"HTTP/1."):
            parts = line.split(b" ")
            if len(parts) > 1 and parts[1].isdigit():
                codes.append(int(parts[1]))
    return codes


def get(port, target, host=None, headers=(), version="HTTP/1.1"):
    host = "localhost:%d" % port if host is None else host
    lines = ["GET %s %s" % (target, version)]
    if host != "":
        lines.append("Host: " + host)
    lines += list(headers) + ["Connection: close", "", ""]
    return exchange(port, "\r\n".join(lines).encode("latin1"))
