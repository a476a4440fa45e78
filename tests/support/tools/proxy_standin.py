#!/usr/bin/python3
"""A proxy on loopback for the tests, HTTP or SOCKS5, that logs what it carries.

It alone knows where the service's made-up name (a `.test` host) lives, so whatever reaches the
service by that name came through it. One line per request goes to the log, flushed at once:
`HTTP GET http://host:port/path`, `CONNECT host:port`, or `SOCKS host:port` for a connection and
`SOCKS host:port GET /path` for each plain HTTP request carried over it (SOCKS5 hands over the name
unresolved, so a line naming the host also shows that no look-up went around the proxy).

Modes: `forward` carries everything; `auth` answers 407 until the request carries the user and
password given (`--login user:password`); `fail` answers 502 Bad Gateway (HTTP) or "host
unreachable" (SOCKS5). Its port is printed on the first line of its output.

usage: proxy_standin.py --kind http|socks5 [--mode forward|auth|fail] [--port N]
                        [--map name=127.0.0.1:port ...] [--log FILE] [--login user:password]
"""
import argparse
import base64
import re
import select
import socket
import socketserver
import struct
import sys
import threading

LOG_LOCK = threading.Lock()


class Settings:
    kind = "http"
    mode = "forward"
    names = {}
    log = None
    login = None


def log(line):
    if Settings.log is None:
        return
    with LOG_LOCK, open(Settings.log, "a", encoding="utf-8") as out:
        out.write(line + "\n")


def where(host, port):
    """The address a name stands for: only the mapped names are known; loopback addresses pass."""
    mapped = Settings.names.get(host.lower())
    if mapped:
        return mapped
    if host in ("127.0.0.1", "localhost"):
        return host, port
    return None


REQUEST_LINE = re.compile(rb"(?:^|\r\n)(GET|HEAD|POST) (\S+) HTTP/1\.[01]\r\n")


def pipe(one, other, seen=None):
    """Carries bytes both ways until either side closes; `seen` hears what `one` sends."""
    sockets = [one, other]
    try:
        while True:
            readable, _, _ = select.select(sockets, [], [], 60)
            if not readable:
                return
            for source in readable:
                data = source.recv(65536)
                if not data:
                    return
                if seen is not None and source is one:
                    seen(data)
                (other if source is one else one).sendall(data)
    except OSError:
        return


def read_head(connection):
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = connection.recv(65536)
        if not chunk:
            return None, b""
        head += chunk
        if len(head) > 1 << 20:
            return None, b""
    end = head.index(b"\r\n\r\n") + 4
    return head[:end], head[end:]


def answer(connection, status, extra=""):
    body = ("<html><body>proxy stand-in: %s</body></html>" % status).encode()
    connection.sendall(("HTTP/1.1 %s\r\n%sContent-Length: %d\r\nConnection: close\r\n\r\n" % (status, extra, len(body))).encode() + body)


def authorised(head):
    if Settings.mode != "auth":
        return True
    wanted = "Basic " + base64.b64encode(Settings.login.encode()).decode()
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.decode("latin-1").partition(":")
        if name.strip().lower() == "proxy-authorization" and value.strip() == wanted:
            return True
    return False


class HttpProxy(socketserver.BaseRequestHandler):
    def handle(self):
        connection = self.request
        head, rest = read_head(connection)
        if head is None:
            return
        request_line = head.split(b"\r\n", 1)[0].decode("latin-1")
        method, target, _ = (request_line.split(" ") + ["", ""])[:3]
        if method == "CONNECT":
            log("CONNECT " + target)
            host, _, port = target.rpartition(":")
        else:
            log("HTTP %s %s" % (method, target))
            if not target.startswith("http://"):
                return answer(connection, "400 Bad Request")
            authority = target[len("http://"):].split("/", 1)[0]
            host, _, port = authority.partition(":")
            port = port or "80"
        if not authorised(head):
            return answer(connection, "407 Proxy Authentication Required", 'Proxy-Authenticate: Basic realm="proxy"\r\n')
        if Settings.mode == "fail":
            return answer(connection, "502 Bad Gateway")
        address = where(host, int(port))
        if address is None:
            return answer(connection, "502 Bad Gateway")
        try:
            upstream = socket.create_connection(address, timeout=10)
        except OSError:
            return answer(connection, "502 Bad Gateway")
        with upstream:
            if method == "CONNECT":
                connection.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            else:
                # The origin gets the path alone, and one request per connection.
                path = "/" + target[len("http://"):].split("/", 1)[1] if "/" in target[len("http://"):] else "/"
                lines = head.decode("latin-1").split("\r\n")
                kept = [line for line in lines[1:] if line and not line.lower().startswith(("proxy-", "connection:", "keep-alive:"))]
                upstream.sendall(("%s %s HTTP/1.1\r\n" % (method, path) + "\r\n".join(kept) + "\r\nConnection: close\r\n\r\n").encode("latin-1"))
            if rest:
                upstream.sendall(rest)
            pipe(connection, upstream)


class Socks5Proxy(socketserver.BaseRequestHandler):
    def handle(self):
        connection = self.request
        greeting = connection.recv(2)
        if len(greeting) < 2 or greeting[0] != 5:
            return
        connection.recv(greeting[1])
        connection.sendall(b"\x05\x00")
        request = connection.recv(4)
        if len(request) < 4 or request[1] != 1:
            return
        kind = request[3]
        if kind == 1:
            host = socket.inet_ntoa(connection.recv(4))
        elif kind == 3:
            host = connection.recv(connection.recv(1)[0]).decode("ascii", "replace")
        elif kind == 4:
            host = socket.inet_ntop(socket.AF_INET6, connection.recv(16))
        else:
            return
        port = struct.unpack("!H", connection.recv(2))[0]
        log("SOCKS %s:%d" % (host, port))
        address = where(host, port) if Settings.mode != "fail" else None
        upstream = None
        if address is not None:
            try:
                upstream = socket.create_connection(address, timeout=10)
            except OSError:
                upstream = None
        if upstream is None:
            connection.sendall(b"\x05\x04\x00\x01" + b"\x00" * 6)  # host unreachable
            return
        with upstream:
            connection.sendall(b"\x05\x00\x00\x01" + b"\x00" * 6)

            def requests(data):
                for method, path in REQUEST_LINE.findall(data):
                    log("SOCKS %s:%d %s %s" % (host, port, method.decode(), path.decode("latin-1")))
            pipe(connection, upstream, requests)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kind", choices=["http", "socks5"], default="http")
    parser.add_argument("--mode", choices=["forward", "auth", "fail"], default="forward")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--map", action="append", default=[])
    parser.add_argument("--log")
    parser.add_argument("--login", default="viewer:secret")
    options = parser.parse_args()
    Settings.kind, Settings.mode, Settings.log, Settings.login = options.kind, options.mode, options.log, options.login
    for entry in options.map:
        name, _, address = entry.partition("=")
        host, _, port = address.rpartition(":")
        Settings.names[name.lower()] = (host, int(port))
    server = Server(("127.0.0.1", options.port), HttpProxy if options.kind == "http" else Socks5Proxy)
    print(server.server_address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()
