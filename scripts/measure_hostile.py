#!/usr/bin/env python3
"""Measures how long one request of the program stays blocked against each
hostile server case (tests/e2e/hostile_server.py): a slow drip, a server that
never answers, a redirect loop, a reset mid-body, a declared length far
beyond the body, header lines dripped without end, and a huge declared length
streamed at full speed. With --paths big,endless it gives the peak memory of a
500 MB body and of an endless one instead. Not a test: it prints figures.

  scripts/measure_hostile.py [--native PROG] [--win PROG.exe --wine-run scripts/wine-run.sh]
                             [--calls webget,read,online] [--paths drip,flood,...] [--cap SECONDS]

PROG is the hostile_get helper (tests/http, built with the tests); the Windows
one runs under Wine (set WINEPREFIX to reuse a prefix). A call still blocked
after --cap seconds is ended and reported as "> cap". The requests run with the
program's own settings (web/request_settings.h).
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import hostile_server  # noqa: E402


def measure(command, cap):
    """Seconds the command ran, and its output (None when it was ended at the cap)."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    try:
        out, _ = process.communicate(timeout=cap)
        return time.monotonic() - start, out.decode(errors="replace").strip()
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return time.monotonic() - start, None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native")
    parser.add_argument("--win")
    parser.add_argument("--wine-run")
    parser.add_argument("--calls", default="webget")
    parser.add_argument("--paths", help="cases to run (default: every hostile case)")
    parser.add_argument("--cap", type=float, default=240)
    args = parser.parse_args()
    roads = []
    if args.native:
        roads.append(("native", [os.path.abspath(args.native)]))
    if args.win:
        if not args.wine_run:
            parser.error("--win needs --wine-run")
        roads.append(("wine", ["bash", os.path.abspath(args.wine_run), os.path.abspath(args.win)]))
        # A first Wine start makes the prefix and starts the wineserver: not measured.
        measure(roads[-1][1] + ["online", "http://127.0.0.1:1/"], 120)
    server = hostile_server.HostileServer()
    print("%-8s %-7s %-10s %9s  %s" % ("road", "call", "case", "seconds", "result"))
    try:
        for road, command in roads:
            for call in args.calls.split(","):
                paths = (["/" + p for p in args.paths.split(",")] if args.paths
                         else hostile_server.HOSTILE_PATHS)
                for path in paths:
                    before = server.asked_for(path)
                    seconds, out = measure(command + [call, server.url(path)], args.cap)
                    asked = server.asked_for(path) - before
                    shown = "> %.0f" % args.cap if out is None else "%.2f" % seconds
                    print("%-8s %-7s %-10s %9s  %s (%d requests)" % (road, call, path[1:], shown,
                                                                    out if out is not None else "still blocked",
                                                                    asked), flush=True)
    finally:
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
