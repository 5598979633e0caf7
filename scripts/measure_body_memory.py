#!/usr/bin/env python3
"""Measures the peak memory (maximum resident set size) of one request of the
program against bodies far past its 64 MiB body cap: a 500 MB body with its
length declared, sent at full speed, and an endless body without a length.
Not a test: it prints figures.

  scripts/measure_body_memory.py --native PROG [--calls webget,read] [--runs N]

PROG is the hostile_get helper (tests/http, built with the tests; measure an
optimised build, as sanitizers keep freed memory in quarantine). Each figure is
the median of N runs of `/usr/bin/time -f %M PROG CALL ADDRESS` (kilobytes).
"""

import argparse
import http.server
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e_support import serve_in_background  # noqa: E402

HUGE = 500 * 1000 * 1000
PIECE = b"x" * (1 << 20)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        if self.path == "/huge":
            self.send_header("Content-Length", str(HUGE))
        self.end_headers()
        sent = 0
        try:
            while self.path != "/huge" or sent < HUGE:
                self.wfile.write(PIECE)
                sent += len(PIECE)
        except OSError:
            pass  # the client ended the request

    def log_message(self, *args):
        pass


def peak_kb(command):
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=600)
    return int(result.stderr.decode().strip().splitlines()[-1]), result.stdout.decode().strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True)
    parser.add_argument("--calls", default="webget,read")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    host = serve_in_background(server)
    print("%-7s %-8s %12s  %s" % ("call", "body", "peak MB", "result"))
    for call in args.calls.split(","):
        for path in ("/huge", "/endless"):
            runs = [peak_kb([os.path.abspath(args.native), call, "http://%s%s" % (host, path)])
                    for _ in range(args.runs)]
            peak = statistics.median(kb for kb, _ in runs) / 1024
            print("%-7s %-8s %12.1f  %s" % (call, path[1:], peak, runs[-1][1]), flush=True)
    server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
