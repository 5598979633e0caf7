#!/usr/bin/env python3
"""The offline demo: every address of the test build of the program, served on
127.0.0.1 from the page fixtures of tests/pages.

It serves the connectivity probe, the share page with its count, the version
notice, a page of each video site (their @HOST@ placeholders replaced with the
served host:port) and, at the player addresses the site rules build, a page an
HTML engine can draw: a big coloured "player" per site (tests/demo/player.html).
Every request is logged (path and user agent); the native end-to-end scenarios
use the same server as their fixture.

As a program it starts the server, prints the addresses to paste, runs the
given command with PLIMSAR_FIXTURE_ORIGIN and PLIMSAR_PROBE_URL set, and ends
the server when the command ends, with the command's exit code. The native
program's settings file of the demo is a fresh one of its own
(PLIMSAR_SETTINGS_FILE), so the demo never touches the user's settings:

  demo_server.py [--probe-url URL] [--notice notice.html] -- build/app/app/plimsar_test
"""

import argparse
import html
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(os.path.dirname(HERE), "pages")

sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
from e2e_support import PageHandler, serve_in_background, slowed  # noqa: E402

# The paths of the program's own addresses (app/config.cpp).
SHARE_PATH = "/s/1kTnVrJx"
TUTORIAL_VIDEO_PATH = "/player.php/sid/XNTQ2MzE4NzQ0/v.swf"
NOTICE_PATH = "/zelvio/item/5c3a1e8f2b7d4c16ea4d"

# The video pages of the three sites and the player each one leads to.
SITES = (
    # page, site, player path (before any "?"), colour of its player page
    ("youku.html", "优酷", "/player.php/sid/XNjQ1MjM0NTY4/v.swf", "#1565c0"),
    ("tudou.html", "土豆", "/v/Xk3vB9_qLmA/v.swf", "#e65100"),
    ("letv.html", "乐视", "/player/swfPlayer.swf", "#b71c1c"),
)
TUTORIAL_COLOUR = "#2e7d32"
# The player a rule of a rules file leads to ("/embed/<id>"), and a Flash
# player the engine cannot show ("/flash/<name>.swf").
EMBED_COLOUR = "#6a1b9a"
FLASH = "application/x-shockwave-flash"
UNKNOWN_COLOUR = "#424242"

HTML = "text/html; charset=utf-8"

# Players by the form of their address: the first site's "/player.php/sid/<id>/v.swf",
# the second's "/v/<code>/v.swf", the third's "/player/swfPlayer.swf?...".
PLAYER_FORMS = (
    (re.compile(r"^/player\.php/sid/([^/]+)/v\.swf$", re.I), "优酷", "#1565c0"),
    (re.compile(r"^/v/([^/]+)/v\.swf$", re.I), "土豆", "#e65100"),
    (re.compile(r"^/player/swfPlayer\.swf$", re.I), "乐视", "#b71c1c"),
    (re.compile(r"^/embed/([^/]+)$"), "规则", EMBED_COLOUR),
)


class DemoServer:
    """A threaded HTTP server on 127.0.0.1 with the demo's pages; `requests`
    holds (path, user agent) of every request, in order, and `referers` the
    Referer header of each (empty when there was none)."""

    def __init__(self, pages=PAGES, port=0, notice="notice_current.html", echo=False):
        self.requests = []
        self.referers = []
        self.answered = []  # the targets answered so far, in order
        self.lock = threading.Lock()
        self.echo = echo
        server = self

        class Handler(PageHandler):
            def do_GET(self):
                agent = self.headers.get("User-Agent", "")
                with server.lock:
                    server.requests.append((self.path, agent))
                    server.referers.append(self.headers.get("Referer", ""))
                body, kind, what = server.reply(slowed(self.path))
                with server.lock:
                    server.answered.append(self.path)
                if server.echo:
                    print("demo: GET %s  (%s)" % (self.path, what), flush=True)
                self.send_page(body, kind)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.host = "127.0.0.1:%d" % self.port
        with open(os.path.join(HERE, "player.html"), encoding="utf-8") as f:
            self.player_template = f.read()
        self.pages = {}
        for name in sorted(os.listdir(pages)):
            if name.endswith(".html"):
                with open(os.path.join(pages, name), "rb") as f:
                    self.pages["/" + name] = (f.read().replace(b"@HOST@", self.host.encode()), HTML, "page")
        self.pages[SHARE_PATH] = (self.pages["/share.html"][0], HTML, "share page")
        self.pages[NOTICE_PATH] = (self.pages["/" + notice][0], HTML, "version notice")
        self.pages["/"] = (self.index(), HTML, "probe")
        serve_in_background(self.httpd)

    def url(self, path):
        return "http://%s%s" % (self.host, path)

    def index(self):
        links = "".join('<li><a href="%s">%s</a></li>\n' % (self.url("/" + page), self.url("/" + page))
                        for page, _, _, _ in SITES)
        return ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Plimsar demo</title></head>'
                "<body><p>Plimsar demo: video pages to paste</p><ul>\n%s</ul></body></html>" % links).encode()

    def player(self, site, video, colour):
        page = self.player_template.replace("@SITE@", site).replace("@COLOUR@", colour)
        page = page.replace("@VIDEO@", html.escape(video))
        return page.encode()

    def reply(self, target):
        """(body or None, content type, what it is) for a request target."""
        path = target.split("?")[0]
        if path.startswith("/flash/") and path.endswith(".swf"):
            return b"FWS\x0a" + bytes(60), FLASH, "flash player"
        if path == TUTORIAL_VIDEO_PATH:
            return self.player("教程", "XNTQ2MzE4NzQ0", TUTORIAL_COLOUR), HTML, "tutorial video"
        if path in self.pages:
            return self.pages[path]
        for form, site, colour in PLAYER_FORMS:
            found = form.match(path)
            if found:
                video = found.group(1) if form.groups else target.partition("?")[2][:40]
                return self.player(site, video, colour), HTML, site + " player"
        return None, "text/plain", "not here"

    def asked(self, path, agent_has=None):
        """How many requests had `path` (before any "?") as their path, only
        counting those whose user agent holds `agent_has` when it is given."""
        with self.lock:
            return sum(1 for p, a in self.requests
                       if p.split("?")[0] == path and (agent_has is None or agent_has in a))

    def referers_of(self, path):
        """The Referer headers of the requests whose path was `path`."""
        with self.lock:
            return [r for (p, _), r in zip(self.requests, self.referers) if p.split("?")[0] == path]

    def was_answered(self, target):
        """Whether a request for exactly `target` has had its answer."""
        with self.lock:
            return target in self.answered

    def asked_exactly(self, target):
        with self.lock:
            return sum(1 for p, _ in self.requests if p == target)

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def main():
    parser = argparse.ArgumentParser(description="Serves the offline demo and runs the test build against it.")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (default: any free one)")
    parser.add_argument("--probe-url", help="the connectivity probe (default: this server)")
    parser.add_argument("--notice", default="notice_current.html",
                        help="the version notice: notice_current.html (no question) or notice.html (a newer version)")
    parser.add_argument("command", nargs=argparse.REMAINDER, help="-- the program and its arguments")
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no program to run")
    server = DemoServer(port=args.port, notice=args.notice, echo=True)
    probe = args.probe_url or server.url("/")
    print("demo: serving the sample pages on http://%s/ (127.0.0.1 only)" % server.host)
    print("demo: paste one of these addresses into the address box and press Enter:")
    for page, site, _, _ in SITES:
        print("  %s  %s" % (site, server.url("/" + page)))
    print("  (not a video page, for the tutorial)  %s" % server.url("/other_site.html"))
    print("demo: the share page gives the count 12,345 for the caption; ends with the program", flush=True)
    env = os.environ.copy()
    env["PLIMSAR_FIXTURE_ORIGIN"] = server.host
    env["PLIMSAR_PROBE_URL"] = probe
    # The native program's settings of the demo stay apart from the user's own,
    # and each demo is a first run (the Windows test build keeps its prefix's).
    settings = tempfile.mkdtemp(prefix="plimsar-demo-")
    env.setdefault("PLIMSAR_SETTINGS_FILE", os.path.join(settings, "settings"))
    try:
        code = subprocess.call(command, env=env)
    except KeyboardInterrupt:
        code = 130
    finally:
        server.stop()
        shutil.rmtree(settings, ignore_errors=True)
    print("demo: the program ended (exit code %d); the server has stopped" % code)
    return code


if __name__ == "__main__":
    sys.exit(main())
