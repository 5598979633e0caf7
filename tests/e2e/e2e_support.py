"""What the end-to-end drivers and the servers they start share: the checks and
the bounded wait, the loopback HTTP serving of sample pages, the log of what was
asked for, and the command line of a driver of the program under Wine."""

import argparse
import http.server
import os
import re
import threading
import time


# --- Checks --------------------------------------------------------------------

class Failure(Exception):
    """A check that did not hold; its message says what was wrong."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, attempts=120, pause=0.25):
    """Polls until `predicate` gives a true value, which is returned; a guard
    of `attempts` polls makes a missed event fail instead of hanging."""
    for _ in range(attempts):
        value = predicate()
        if value:
            return value
        time.sleep(pause)
    raise Failure("gave up waiting for " + what)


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


SLOW_PATH = re.compile(r"^/slow/(\d+)(/.*)$")


def slowed(target):
    """A target "/slow/<seconds>/<rest>" is answered as "/<rest>" after that many
    seconds (a slow server); this waits them out on the handler's thread and
    gives the target to answer."""
    found = SLOW_PATH.match(target)
    if not found:
        return target
    time.sleep(int(found.group(1)))
    return found.group(2)


def hostile_value_page(size=3 * 1024 * 1024):
    """A hostile page: one line of `size` bytes made of `value="0;` over and
    over, each a start of the third site rule's lazy group, none of them ending
    in its ";autoplay=0"."""
    unit = b'value="0;'
    return unit * (size // len(unit))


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


# --- A link dragged from another program --------------------------------------

def drag_link(drag_source, link, target, locate, text_only=False):
    """Starts the drag source program (tests/e2e/drag_source_main_gtk.cpp) with
    `link`, drags from the point `locate()` gives once its window is up to the
    screen point `target` with XTEST pointer input, and tells whether the
    target took the drop (not when the drag source failed to start or fell
    silent). With `text_only` the link is offered as text alone."""
    import select
    import subprocess
    import time

    command = [drag_source] + (["--text-only"] if text_only else []) + [link]
    source = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def said():
        if not select.select([source.stdout], [], [], 30)[0]:
            return ""
        return source.stdout.readline().strip()

    def pointer(*args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True)

    try:
        if said() != "ready":
            return False
        x0, y0 = locate()
        x1, y1 = target
        pointer("mousemove", x0, y0, "mousedown", 1)
        for step in range(1, 21):
            pointer("mousemove", x0 + (x1 - x0) * step // 20, y0 + (y1 - y0) * step // 20)
            time.sleep(0.05)
        time.sleep(0.5)  # the target's answer to the last position
        pointer("mouseup", 1)
        return said() == "finished 1"
    finally:
        if source.poll() is None:
            source.kill()
        source.wait()
