#!/usr/bin/env python3
"""End to end: what a hostile player page, a stopped settings writer and the
desktop's end signals can do to the native program (plimsar_test, GTK 3 +
WebKitGTK) under a window manager, driven like a person (native_e2e.py's
tools).

The demo's server serves the video pages; a video page of the form
/hostile/<case>.html leads through the first site's rule to the player
/player.php/sid/H<case>/v.swf, which is a hostile page: downloads of every kind
(an attachment iframe of text/plain and of text/html, a script-clicked
<a download>, an octet-stream), a loop of JavaScript dialogs, a script that
never ends, a script that takes memory without end. The attachments come from a second loopback server that logs what
the engine asked for (the download link's address is of the player's origin,
as a link's download attribute asks). Each run has its own $HOME with the XDG folders under
it, so a download would land there.
"""

import fcntl
import os
import re
import signal
import subprocess
import sys
import time
import http.server

from native_e2e import CAPTION, ENGINE, FIRST_RUN_FLAG, TUTORIAL_FLAG, check, run_driver, wait_for
from e2e_support import PageHandler, RequestLog, serve_in_background
from demo_server import DemoServer, HTML, SITES

# What the user already has in the download folder.
USER_NOTES = b"the user's own notes\n"
# The next video after a hostile player: the first site's.
NEXT_PAGE, NEXT_PLAYER, NEXT_COLOUR = SITES[0][0], SITES[0][2], SITES[0][3]
# How long the engine may take to ask for the next video after a hung player:
# the 2 s asked for, with room for a loaded machine (without the guard of the
# views it takes 30 s and more). The page is then looked for on the screen.
REPLACE_GUARD = 3.0

# The player pages, by case: a colour to see them drawn by, and their script.
PLAYERS = {
    "download": ("#6a1b9a", """
      <iframe src="http://@ATT@/notes.txt"></iframe>
      <iframe src="http://@ATT@/page.html"></iframe>
      <iframe src="http://@ATT@/blob.bin"></iframe>
      <script>
        var a = document.createElement("a");
        a.href = "/att/clicked.txt";  // same origin, as a download link must be
        a.download = "clicked.txt";
        document.body.appendChild(a);
        a.click();
        fetch("/att/clicked-done");  // tells the test that the click ran
      </script>"""),
    "dialogs": ("#00838f", """
      <script>
        window.onbeforeunload = function () { return "stay"; };
        setTimeout(function () {
          for (;;) { alert("alert"); confirm("confirm"); prompt("prompt", "text"); }
        }, 300);
      </script>"""),
    "endless": ("#ef6c00", """
      <script>
        window.onbeforeunload = function () { return "stay"; };
        setTimeout(function () { for (;;) {} }, 300);
      </script>"""),
    "hog": ("#c2185b", """
      <script>
        var kept = [];
        setInterval(function () { var a = new Uint8Array(16 << 20); a.fill(1); kept.push(a); }, 40);
      </script>"""),
}

ATTACHMENTS = {
    # path: (content type, content disposition, body)
    "/notes.txt": ("text/plain", 'attachment; filename="notes.txt"', b"written by the page\n" * 1000),
    "/page.html": ("text/html", 'attachment; filename="page.html"', b"<p>saved by the page</p>"),
    "/blob.bin": ("application/octet-stream", 'attachment; filename="blob.bin"', b"\x00\x01" * 5000),
}
# Served by the player's own server: a link's download attribute only holds
# for an address of the page's origin.
CLICKED = ("/att/clicked.txt", b"clicked by the page\n")


class HostileServer(DemoServer):
    """The demo's server with the hostile video pages and players."""

    def __init__(self, pages):
        self.attachments = RequestLog()
        self.next_player_times = []  # when the next video's player was asked for (time.monotonic)
        log = self.attachments

        class Attachment(PageHandler):
            def do_GET(self):
                log.record(self.path)
                kind, disposition, body = ATTACHMENTS.get(self.path, ("text/plain", None, b"not here"))
                self.send_response(200 if self.path in ATTACHMENTS else 404)
                self.send_header("Content-Type", kind)
                if disposition:
                    self.send_header("Content-Disposition", disposition)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.attachment_httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Attachment)
        self.attachment_httpd.daemon_threads = True
        self.attachment_host = serve_in_background(self.attachment_httpd)
        super().__init__(pages=pages)

    def reply(self, target):
        path = target.split("?")[0]
        if path == NEXT_PLAYER:
            self.next_player_times.append(time.monotonic())
        if path == CLICKED[0]:
            return CLICKED[1], "text/plain", "download link"
        page = re.match(r"^/hostile/(\w+)\.html$", path)
        if page and page.group(1) in PLAYERS:
            body = self.pages["/" + NEXT_PAGE][0].replace(b"XNjQ1MjM0NTY4", b"H" + page.group(1).encode())
            return body, HTML, "hostile video page"
        player = re.match(r"^/player\.php/sid/H(\w+)/v\.swf$", path)
        if player and player.group(1) in PLAYERS:
            colour, script = PLAYERS[player.group(1)]
            body = ('<!DOCTYPE html><html><head><meta charset="utf-8"></head>'
                    '<body style="margin:0;background:%s;height:100vh">%s</body></html>'
                    % (colour, script.replace("@ATT@", self.attachment_host)))
            return body.encode(), HTML, "hostile player"
        return super().reply(target)

    def stop(self):
        self.attachment_httpd.shutdown()
        self.attachment_httpd.server_close()
        super().stop()


def prepare_home(s, name):
    """A private $HOME for a run, with its download folder holding the user's
    notes; the runs of the program get it as HOME."""
    home = os.path.join(s.temp, name)
    config = os.path.join(home, "config")
    os.makedirs(config, exist_ok=True)
    os.makedirs(os.path.join(home, "Downloads"), exist_ok=True)
    with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    with open(os.path.join(home, "Downloads", "notes.txt"), "wb") as f:
        f.write(USER_NOTES)
    os.environ["HOME"] = home
    # The media framework's plugin registry, which the engine's web process
    # writes on its first start, goes outside $HOME: everything under $HOME is
    # then the user's or the program's.
    os.environ["GST_REGISTRY"] = os.path.join(s.temp, "gstreamer-registry.bin")
    return home


def files_under(folder):
    """Every file under `folder` with its size and content, by path."""
    found = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            try:
                with open(path, "rb") as f:
                    found[path] = f.read()
            except OSError:
                found[path] = None
    return found


def start_playing(s, name):
    """A first run in its own home, up to its MainWindow with the caption."""
    home = prepare_home(s, name)
    program = s.start(name)
    main = s.main_window("^" + re.escape(CAPTION) + "$")
    wait_for("FirstRunFlag", lambda: program.setting(FIRST_RUN_FLAG) == "假")
    return home, program, main


def show(s, main, page, colour, what):
    s.play(main, s.server.url(page))
    s.screen.wait_colour(what, main, s.player_point(main), colour)


def downloads_refused(s):
    """A player that downloads in every way saves nothing anywhere under $HOME."""
    home, program, main = start_playing(s, "downloads")
    before = files_under(home)
    show(s, main, "/hostile/download.html", PLAYERS["download"][0], "the downloading player drawn")
    for path in ATTACHMENTS:
        wait_for("the engine to ask for " + path, lambda: s.server.attachments.asked_for(path) > 0)
    # The link's download may be cancelled before its request is sent.
    wait_for("the page to click its download link", lambda: s.server.asked("/att/clicked-done", ENGINE) > 0)
    # Whatever the engine does with them has happened once the next video shows.
    show(s, main, "/" + NEXT_PAGE, NEXT_COLOUR, "the next video drawn")
    s.screen.shot("downloads-refused")
    after = files_under(home)
    notes = after.get(os.path.join(home, "Downloads", "notes.txt"))
    check(notes == USER_NOTES, "the user's Downloads/notes.txt was %s" % ("removed" if notes is None else "changed"))
    settings = program.settings_file
    changed = sorted(p for p in set(before) | set(after) if p != settings and before.get(p) != after.get(p))
    check(not changed, "files under $HOME created, changed or removed: %r" % changed)
    subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
    check(program.ended("the close box") == 0, "the close box ended with a code other than 0")


def hung_players_replaced(s):
    """After a loop of dialogs and after a script that never ends, the engine
    asks for the next video within the bound and draws it, and no dialog
    showed."""
    home, program, main = start_playing(s, "hung")
    windows = set(subprocess.run(["wmctrl", "-l"], stdout=subprocess.PIPE).stdout.decode().splitlines())
    for case in ("dialogs", "endless"):
        show(s, main, "/hostile/%s.html" % case, PLAYERS[case][0], "the %s player drawn" % case)
        time.sleep(1)  # its script has started and holds the page
        asked = len(s.server.next_player_times)
        s.play(main, s.server.url("/" + NEXT_PAGE))
        typed = time.monotonic()
        wait_for("the engine to ask for the next video after the %s player" % case,
                 lambda: len(s.server.next_player_times) > asked, attempts=int(REPLACE_GUARD / 0.05), pause=0.05)
        print("  next video asked for %.2f s after Enter, after the %s player"
              % (s.server.next_player_times[asked] - typed, case), flush=True)
        s.screen.wait_colour("the next video drawn after the %s player" % case, main, s.player_point(main),
                             NEXT_COLOUR)
        s.screen.shot("replaced-after-" + case)
        now = set(subprocess.run(["wmctrl", "-l"], stdout=subprocess.PIPE).stdout.decode().splitlines())
        check(now == windows, "windows came or went: %r" % sorted(now ^ windows))
    check(program.process.poll() is None, "the program ended")
    subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
    check(program.ended("the close box") == 0, "the close box ended with a code other than 0")


def memory_hog_ended(s):
    """A player that takes memory without end has its web process ended; the
    program goes on and draws the next video."""
    home, program, main = start_playing(s, "hog")
    show(s, main, "/hostile/hog.html", PLAYERS["hog"][0], "the memory-taking player drawn")
    # Ended at the web processes' memory limit, the page leaves the view blank.
    s.screen.wait_colour("the memory-taking player to be ended", main, s.player_point(main), PLAYERS["hog"][0],
                         present=False)
    s.screen.shot("memory-hog-ended")
    check(program.process.poll() is None, "the program ended with the web process")
    show(s, main, "/" + NEXT_PAGE, NEXT_COLOUR, "the next video drawn after the memory-taking player")
    subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
    check(program.ended("the close box") == 0, "the close box ended with a code other than 0")


def stopped_settings_writer(s):
    """A writer holding the settings lock, stopped, while the program starts,
    plays and closes: the program goes on and ends as usual."""
    home = prepare_home(s, "locked")
    folder = os.path.join(home, "config", "plimsar")
    os.makedirs(folder, exist_ok=True)
    lock = os.path.join(folder, "settings.new")
    holder = os.fork()
    if holder == 0:
        fd = os.open(lock, os.O_RDWR | os.O_CREAT, 0o600)
        fcntl.flock(fd, fcntl.LOCK_EX)
        os.kill(os.getpid(), signal.SIGSTOP)
        os._exit(0)
    try:
        _, status = os.waitpid(holder, os.WUNTRACED)
        check(os.WIFSTOPPED(status), "the lock holder did not stop")
        program = s.start("locked")
        main = s.main_window("^" + re.escape(CAPTION) + "$")
        show(s, main, "/" + NEXT_PAGE, NEXT_COLOUR, "the video drawn with the lock held")
        subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
        check(program.ended("the close box with the lock held") == 0, "the close ended with a code other than 0")
        check(program.setting(FIRST_RUN_FLAG) is None and program.setting(TUTORIAL_FLAG) is None,
              "a value was written past a held lock")
    finally:
        os.kill(holder, signal.SIGCONT)
        os.waitpid(holder, 0)


def end_signals(s):
    """SIGTERM, SIGINT and SIGHUP close MainWindow as its close box does."""
    for number, name in ((signal.SIGTERM, "SIGTERM"), (signal.SIGINT, "SIGINT"), (signal.SIGHUP, "SIGHUP")):
        home, program, main = start_playing(s, "signal-" + name)
        check(program.setting(TUTORIAL_FLAG) is None, "TutorialFlag before closing")
        program.process.send_signal(number)
        check(program.ended(name) == 0, "%s ended the program with %r" % (name, program.process.returncode))
        check(program.setting(TUTORIAL_FLAG) == "开", "TutorialFlag is %r after %s"
              % (program.setting(TUTORIAL_FLAG), name))


if __name__ == "__main__":
    sys.exit(run_driver("contained_e2e", (downloads_refused, hung_players_replaced, memory_hog_ended,
                                          stopped_settings_writer, end_signals), HostileServer))
