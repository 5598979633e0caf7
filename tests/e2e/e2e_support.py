"""What the end-to-end drivers and the servers they start share: the loopback
HTTP serving of sample pages, the log of what was asked for, and the command
line of a driver of the program under Wine."""

import argparse
import http.server
import os
import threading
import time


# --- Serving on 127.0.0.1 -----------------------------------------------------

class RequestLog:
    """The request targets a server was sent, in order, safe across its threads."""

    def __init__(self):
        self.requests = []
        self.times = []
        self.lock = threading.Lock()

    def record(self, target):
        with self.lock:
            self.requests.append(target)
            self.times.append(time.monotonic())

    def last_asked(self, path):
        """time.monotonic() of the last request for `path`; None when there was none."""
        with self.lock:
            asked = [t for r, t in zip(self.requests, self.times) if r.split("?")[0] == path]
        return asked[-1] if asked else None

    def asked_for(self, path):
        """How many requests had `path` before any query."""
        with self.lock:
            return sum(1 for r in self.requests if r.split("?")[0] == path)


class PageHandler(http.server.BaseHTTPRequestHandler):
    """An HTTP/1.0 handler that logs nothing to the terminal."""

    protocol_version = "HTTP/1.0"

    def send_page(self, body, kind):
        """Answers with `body` of content type `kind`, or 404 "not here" when
        `body` is None."""
        self.send_response(200 if body is not None else 404)
        body = body if body is not None else b"not here"
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def serve_in_background(server):
    """Runs `server` on a daemon thread; its host:port on 127.0.0.1."""
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return "127.0.0.1:%d" % server.server_address[1]


# --- A driver of the program under Wine -----------------------------------------

def wine_driver_arguments(description=None):
    """The options every driver of the Windows program takes; a driver adds its own."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--program", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--artifacts", required=True)
    return parser


def display_missing(driver):
    """True, after saying so, when there is no X display to run on."""
    if os.environ.get("DISPLAY"):
        return False
    print("%s: no X display ($DISPLAY); scripts/test.sh provides one" % driver)
    return True
