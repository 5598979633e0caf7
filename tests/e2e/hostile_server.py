#!/usr/bin/env python3
"""A hostile HTTP server on 127.0.0.1, for the end-to-end hostile cases and the
measuring script. Each path is one way of misbehaving:

  /drip      the head at once, then the body one byte every 0.5 s
  /silent    accepts and reads the request, never answers
  /loop      redirects to itself, forever
  /reset     half the declared body, then a connection reset
  /overlong  declares 1,000,000 bytes, sends 5, then keeps the connection open
  /headerdrip  the status line, then one header line every 0.5 s, without end
  /flood     declares 10^15 bytes and sends them as fast as the client takes them
  /big       a 500 MB body with its length (for memory figures; not in HOSTILE_PATHS)
  /endless   a body without a length that never ends (likewise)

Anything else is answered from `pages` (path -> (bytes, content type)).
`python3 hostile_server.py` alone serves until killed and prints its port.
"""

import socket
import socketserver
import struct
import sys
import threading
import time

from e2e_support import RequestLog, serve_in_background

DRIP_INTERVAL = 0.5
HOSTILE_PATHS = ("/drip", "/silent", "/loop", "/reset", "/overlong", "/headerdrip", "/flood")
FLOOD_PIECE = b"f" * (1024 * 1024)
BIG_BODY_BYTES = 500 * 1000 * 1000


class HostileServer(RequestLog):
    def __init__(self, pages=None, host_for_pages=None):
        super().__init__()
        self.pages = pages if pages is not None else {}
        self.stopping = threading.Event()
        owner = self

        class Handler(socketserver.BaseRequestHandler):
            def handle(self):
                owner.serve(self.request)

        class Server(socketserver.ThreadingTCPServer):
            daemon_threads = True
            allow_reuse_address = True

        self.server = Server(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.host = serve_in_background(self.server)

    def url(self, path):
        return "http://%s%s" % (self.host, path)

    def stop(self):
        self.stopping.set()
        self.server.shutdown()
        self.server.server_close()

    def wait(self, seconds):
        """Sleeps; false when the server is stopping."""
        return not self.stopping.wait(seconds)

    def serve(self, conn):
        data = b""
        while b"\r\n\r\n" not in data:
            try:
                piece = conn.recv(65536)
            except OSError:
                return
            if not piece:
                return
            data += piece
        line = data.split(b"\r\n", 1)[0].decode("latin-1")
        parts = line.split(" ")
        target = parts[1] if len(parts) > 2 else "/"
        self.record(target)
        path = target.split("?")[0]
        try:
            if path == "/drip":
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n")
                while self.wait(DRIP_INTERVAL):
                    conn.sendall(b"d")
            elif path == "/silent":
                while self.wait(0.2):
                    pass
            elif path == "/loop":
                conn.sendall(b"HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 5\r\n"
                             b"Connection: close\r\n\r\nmoved")
            elif path == "/reset":
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n" + b"r" * 2000)
                time.sleep(0.1)
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            elif path == "/headerdrip":
                conn.sendall(b"HTTP/1.0 200 OK\r\n")
                while self.wait(DRIP_INTERVAL):
                    conn.sendall(b"X-Drip: d\r\n")
            elif path == "/flood":
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                             b"Content-Length: 1000000000000000\r\n\r\n")
                self.stream(conn, None)
            elif path == "/big":
                conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n"
                             % BIG_BODY_BYTES)
                self.stream(conn, BIG_BODY_BYTES)
            elif path == "/endless":
                conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n")
                self.stream(conn, None)
            elif path == "/overlong":
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\nshort")
                while self.wait(0.2):
                    pass
            else:
                body, kind = self.pages.get(path, (b"not here", "text/plain"))
                status = "200 OK" if path in self.pages else "404 Not Found"
                conn.sendall(("HTTP/1.0 %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n"
                              % (status, kind, len(body))).encode() + body)
        except OSError:
            pass

    def stream(self, conn, total):
        """Sends FLOOD_PIECE bytes as fast as the client takes them: `total`
        bytes, or until the client goes away or the server stops."""
        sent = 0
        while not self.stopping.is_set() and (total is None or sent < total):
            piece = FLOOD_PIECE if total is None else FLOOD_PIECE[:total - sent]
            conn.sendall(piece)
            sent += len(piece)


if __name__ == "__main__":
    server = HostileServer({"/": (b"<html><body>portal</body></html>", "text/html")})
    print(server.port, flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        server.stop()
    sys.exit(0)
