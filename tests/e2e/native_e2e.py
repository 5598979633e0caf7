#!/usr/bin/env python3
"""End to end: the native program (plimsar_test, GTK 3 + WebKitGTK) on an X
display with a window manager (openbox), driven like a person.

The offline demo's server (tests/demo/demo_server.py) stands in for every
address of the program and logs each request with its user agent, so a request
of the browser engine tells itself apart from the program's own reads. Pointer
and keys go through XTEST (xdotool without --window); windows are looked at with
xprop and xwininfo and in screenshots of the whole screen, kept in the
artifacts folder with the program's output (program.log). Each installation the
scenarios need gets its own XDG_CONFIG_HOME, where the settings file lives, and
XDG_DATA_HOME, where a recorder is the handler of the "tencent" scheme; the run
after the first one shares the first one's.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo"))
from demo_server import DemoServer, SHARE_PATH, SITES, TUTORIAL_VIDEO_PATH, TUTORIAL_COLOUR  # noqa: E402
from e2e_support import Failure, check, display_missing, wait_for  # noqa: E402

CAPTION = "Plimsar 使用人数：12,345"
TUTORIAL_TITLE = "图文教程"
BOX_TITLE = "Qesto提示："
OFFLINE_TITLE = "无网络："
CONTACT_URI = "tencent://message/?uin=1054873269&Menu=yes"
ENGINE = "AppleWebKit"  # in the user agent of every request of the browser engine
FIRST_RUN_FLAG = "software\\Zelvio\\第一次运行"
TUTORIAL_FLAG = "software\\Zelvio\\图文教程"
# The tutorial's buttons: client rectangle centres (left + width / 2, top + height / 2).
CONTACT_BUTTON = (355, 315)
GOT_IT_BUTTON = (80, 315)
VIDEO_BUTTON = (215, 315)


# The X tools print titles in UTF-8 only in a UTF-8 locale.
TOOL_ENV = dict(os.environ, LC_ALL="C.UTF-8")


def run(*command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          env=TOOL_ENV).stdout.decode("utf-8", "replace")


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def hex_colour(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def near(pixel, colour, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, hex_colour(colour)))


# --- The X side --------------------------------------------------------------

class Window:
    """A client window of the X display, as xwininfo and xprop show it."""

    def __init__(self, wid):
        self.wid = wid

    def info(self):
        out = run("xwininfo", "-id", self.wid)
        fields = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(.*)$", out, re.M))
        if "Width" not in fields:
            return None
        return {"x": int(fields["Absolute upper-left X"]), "y": int(fields["Absolute upper-left Y"]),
                "w": int(fields["Width"]), "h": int(fields["Height"]), "mapped": fields["Map State"] == "IsViewable"}

    def prop(self, name):
        out = run("xprop", "-id", self.wid, name)
        return out.partition("=")[2].strip() if "=" in out else ""

    def title(self):
        value = self.prop("_NET_WM_NAME")
        return value[1:-1] if value.startswith('"') else ""

    def state(self):
        return self.prop("_NET_WM_STATE")

    def extents(self):
        value = self.prop("_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in value.split(",")) if value else None

    def outer(self):
        """The window's outer rectangle (its frame included) as x, y, w, h."""
        i, e = self.info(), self.extents()
        if not i or e is None:
            return None
        return (i["x"] - e[0], i["y"] - e[2], i["w"] + e[0] + e[1], i["h"] + e[2] + e[3])

    def at(self, x, y):
        """Screen coordinates of a point of the client area."""
        i = self.info()
        return i["x"] + x, i["y"] + y


def find_window(title_pattern):
    """The first window the window manager shows whose title matches
    `title_pattern` (a regular expression), or None. A hidden window is not
    managed, so it is not found."""
    for line in run("wmctrl", "-l").splitlines():
        fields = line.split(None, 3)
        if len(fields) == 4 and re.search(title_pattern, fields[3]):
            return Window(fields[0])
    return None


def active_window():
    value = run("xprop", "-root", "_NET_ACTIVE_WINDOW").partition("#")[2].strip().split(",")[0]
    return int(value, 16) if value else 0


def click(x, y):
    xdotool("mousemove", x, y, "click", 1)


class Screen:
    """Screenshots of the whole display, kept in the artifacts folder."""

    def __init__(self, artifacts):
        self.artifacts = artifacts
        self.count = 0
        geometry = run("xdpyinfo").partition("dimensions:")[2].split()[0]
        self.width, self.height = (int(v) for v in geometry.split("x"))
        self.last = None

    def shot(self, name=None):
        self.count += 1
        path = os.path.join(self.artifacts, "%s.png" % (name or "poll-%03d" % self.count))
        subprocess.run(["import", "-window", "root", path], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                             stdout=subprocess.PIPE).stdout
        if not name:
            os.remove(path)
        self.last = raw
        return raw

    def centred(self, width, height):
        """The rectangle of a window of that outer size centred on the screen."""
        return ((self.width - width) // 2, (self.height - height) // 2, width, height)

    def pixel(self, raw, x, y):
        i = (y * self.width + x) * 3
        return tuple(raw[i:i + 3])

    def wait_colour(self, what, window, point, colour, present=True):
        """Polls screenshots until the client point of `window` shows `colour`
        (or, with present=False, anything else)."""
        def seen():
            x, y = window.at(*point)
            return near(self.pixel(self.shot(), x, y), colour) == present
        wait_for(what, seen, attempts=60)

    def crop(self, name, rectangle):
        x, y, w, h = rectangle
        source = os.path.join(self.artifacts, name + "-screen.png")
        subprocess.run(["import", "-window", "root", source], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["convert", source, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                        os.path.join(self.artifacts, name + ".png")], check=True)
        os.remove(source)


# --- The program -------------------------------------------------------------

class Run:
    """One run of the program with its own settings and shell handlers."""

    def __init__(self, args, server, home, probe_url=None):
        self.home = home
        config = os.path.join(home, "config")
        data = os.path.join(home, "data")
        self.contacts = os.path.join(home, "contacts.txt")
        os.makedirs(os.path.join(data, "applications"), exist_ok=True)
        os.makedirs(config, exist_ok=True)
        recorder = os.path.join(home, "record-contact.sh")
        with open(recorder, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.contacts)
        os.chmod(recorder, 0o755)
        with open(os.path.join(data, "applications", "contact-recorder.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Contact recorder\nExec=%s %%u\n"
                    "MimeType=x-scheme-handler/tencent;\nNoDisplay=true\n" % recorder)
        with open(os.path.join(config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/tencent=contact-recorder.desktop\n")
        env = os.environ.copy()
        env.pop("PLIMSAR_SETTINGS_FILE", None)
        env.update(XDG_CONFIG_HOME=config, XDG_DATA_HOME=data, XDG_CACHE_HOME=os.path.join(home, "cache"),
                   PLIMSAR_FIXTURE_ORIGIN=server.host,
                   PLIMSAR_PROBE_URL=probe_url or server.url("/"), LANG="C.UTF-8")
        self.settings_file = os.path.join(config, "plimsar", "settings")
        self.log = open(os.path.join(args.artifacts, "program.log"), "ab")
        self.process = subprocess.Popen([args.program], env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def settings(self):
        """The settings file's values by path, as texts."""
        values = {}
        if not os.path.exists(self.settings_file):
            return values
        with open(self.settings_file, "rb") as f:
            for line in f.read().split(b"\n"):
                path, sep, value = line.partition(b"=")
                if sep and not line.startswith(b"#"):
                    unescape = lambda b: re.sub(rb"%([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), b)
                    values[unescape(path).decode("gbk").lower()] = unescape(value).decode("gbk")
        return values

    def setting(self, path):
        return self.settings().get(path.lower())

    def contacts_made(self):
        if not os.path.exists(self.contacts):
            return []
        with open(self.contacts) as f:
            return f.read().split()

    def ended(self, what):
        try:
            return self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure(what + ": the program did not end")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


# --- The scenarios -------------------------------------------------------------

class Session:
    def __init__(self, args):
        self.args = args
        self.screen = Screen(args.artifacts)
        for old in os.listdir(args.artifacts):
            os.remove(os.path.join(args.artifacts, old))
        self.server = DemoServer(pages=args.pages)
        self.temp = tempfile.mkdtemp(prefix="plimsar-e2e-")
        self.runs = []
        self.others = []

    def start(self, home_name, probe_url=None):
        run_ = Run(self.args, self.server, os.path.join(self.temp, home_name), probe_url)
        self.runs.append(run_)
        return run_

    def main_window(self, title="^Plimsar"):
        return wait_for("MainWindow (%s)" % title, lambda: find_window(title), attempts=160)

    def other_window(self):
        """A second X client in the screen's top-left corner, clear of MainWindow."""
        process = subprocess.Popen(["xmessage", "-geometry", "220x90+8+8", "-title", "elsewhere",
                                    "another program"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.others.append(process)
        return wait_for("the other window", lambda: find_window("^elsewhere$"))

    def play(self, main, address):
        """Clicks into the address box, replaces its text and presses Enter."""
        width = main.info()["w"]
        click(*main.at(min(300, width - 200), 22))
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", 15, address)
        xdotool("key", "Return")

    def player_point(self, main):
        i = main.info()
        return i["w"] // 2, i["h"] - 30

    def end(self):
        for r in self.runs:
            r.stop()
        for p in self.others:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.server.stop()
        shutil.rmtree(self.temp, ignore_errors=True)


def no_x_display(s):
    """Without an X display the program says what to do and ends with 1; in a
    Wayland session that means turning on XWayland."""
    cases = (({"WAYLAND_DISPLAY": "wayland-0"}, "XWayland"), ({}, "no X display"))
    for extra, said in cases:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(extra, HOME=s.temp)
        done = subprocess.run([s.args.program], env=env, capture_output=True, text=True, timeout=60)
        check(done.returncode == 1, "without DISPLAY (%s) the program ended with %d" % (extra, done.returncode))
        check(said in done.stderr, "without DISPLAY (%s) the program said %r" % (extra, done.stderr))


def offline_start(s):
    """An unreachable probe: the offline box is all that shows, then exit code 0."""
    import socket
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    closed = "http://127.0.0.1:%d/" % sock.getsockname()[1]
    sock.close()
    program = s.start("offline", closed)
    box = wait_for("the offline box", lambda: find_window("^" + OFFLINE_TITLE), attempts=160)
    # From a build tree, the built-in picture is every window's icon.
    icon = run("xprop", "-id", box.wid, "-notype", "-f", "_NET_WM_ICON", "32c", " $0 x $1", "_NET_WM_ICON")
    check(re.search(r"_NET_WM_ICON \d\d+ x \d\d+", icon), "the offline box has no icon: " + icon)
    check(find_window("^Plimsar") is None, "MainWindow showed while offline")
    s.screen.shot("offline")
    i = box.info()
    click(i["x"] + 10, i["y"] + 10)
    xdotool("key", "Return")
    check(program.ended("the offline start") == 0, "the offline start ended with a code other than 0")
    check(s.server.asked(SHARE_PATH) == 0, "the share page was asked for while offline")
    check(program.setting(FIRST_RUN_FLAG) is None, "FirstRunFlag was written while offline")


def first_run(s):
    """The first run: the visit, the caption, always-on-top, the hotkeys from
    elsewhere, each site's player, the tutorial and the warning box."""
    program = s.start("first")
    main = s.main_window("^" + re.escape(CAPTION) + "$")
    check(main.title() == CAPTION, "the caption is %r" % main.title())
    check(main.outer() == s.screen.centred(685, 485), "MainWindow's outer rectangle is %r" % (main.outer(),))
    wait_for("the first-run visit of the engine", lambda: s.server.asked(SHARE_PATH, ENGINE))
    wait_for("FirstRunFlag", lambda: program.setting(FIRST_RUN_FLAG) == "假")
    wait_for("always-on-top", lambda: "_NET_WM_STATE_ABOVE" in main.state())
    wait_for("the engine to ask for the tutorial video", lambda: s.server.asked(TUTORIAL_VIDEO_PATH, ENGINE))
    player = s.player_point(main)
    bar = (30, 40)
    s.screen.wait_colour("the tutorial video drawn", main, player, TUTORIAL_COLOUR)
    s.screen.wait_colour("the search bar over the player", main, bar, TUTORIAL_COLOUR, present=False)
    s.screen.shot("first-start")

    # Pointer and focus on another program; F11 and F10 still act.
    other = s.other_window()
    oi = other.info()
    click(oi["x"] + oi["w"] // 2, oi["y"] + 12)
    wait_for("the other program to take the focus", lambda: active_window() == int(other.wid, 16))
    xdotool("key", "F11")
    s.screen.wait_colour("F11 to hide the search bar", main, bar, TUTORIAL_COLOUR)
    s.screen.shot("first-f11")
    xdotool("key", "F11")
    s.screen.wait_colour("F11 to show the search bar", main, bar, TUTORIAL_COLOUR, present=False)
    outer = main.outer()
    check(outer and main.extents() != (0, 0, 0, 0), "MainWindow starts without a frame: %r" % (main.extents(),))
    xdotool("key", "F10")
    wait_for("F10 to remove the frame", lambda: main.extents() == (0, 0, 0, 0))
    wait_for("the outer rectangle kept without the frame", lambda: main.outer() == outer)
    check(active_window() == int(other.wid, 16), "the hotkeys took the focus from the other program")
    s.screen.shot("first-f10")

    # Without a title bar the search bar is the handle to move the window by.
    x, y = main.at(*bar)
    xdotool("mousemove", x, y, "mousedown", 1)
    nudges = iter(range(10 ** 6))

    def following():
        # The window manager takes over the move when the program asks it to;
        # until then the pointer keeps moving a little.
        step = 10 + next(nudges) % 2
        xdotool("mousemove", x + step, y + step)
        return main.outer()[:2] != outer[:2]

    wait_for("the window to follow the pointer", following)
    for step in range(2, 7):
        xdotool("mousemove", x + 10 * step, y + 10 * step)
    xdotool("mouseup", 1)
    moved = (outer[0] + 60, outer[1] + 60, outer[2], outer[3])
    wait_for("a drag on the search bar to move the window", lambda: main.outer() == moved)

    click(oi["x"] + oi["w"] // 2, oi["y"] + 12)
    wait_for("the other program to take the focus again", lambda: active_window() == int(other.wid, 16))
    xdotool("key", "F10")
    wait_for("F10 to restore the frame", lambda: main.extents() not in (None, (0, 0, 0, 0)))
    wait_for("the outer rectangle kept with the frame", lambda: main.outer() == moved)
    check("_NET_WM_STATE_ABOVE" in main.state(), "always-on-top went away")

    for page, site, player_path, colour in SITES:
        before = s.server.asked(player_path, ENGINE)
        s.play(main, s.server.url("/" + page))
        wait_for("the engine to ask for the %s player" % site,
                 lambda: s.server.asked(player_path, ENGINE) > before)
        s.screen.wait_colour("the %s player drawn" % site, main, player, colour)
        check(s.server.asked("/" + page) >= 1, "%s was not fetched" % page)
        if page == SITES[0][0]:
            s.screen.crop("main-window-gtk", main.outer())
    check(s.server.asked_exactly("/player/swfPlayer.swf?id=1794216&amp;vid=1794216&amp") >= 1,
          "the third site's address was not used verbatim")

    videos = s.server.asked(TUTORIAL_VIDEO_PATH)
    s.play(main, s.server.url("/other_site.html"))
    tutorial = wait_for("the tutorial", lambda: find_window("^" + TUTORIAL_TITLE + "$"))
    check(find_window("^Plimsar") is None, "MainWindow stayed visible under the tutorial")
    check(tutorial.outer() == s.screen.centred(435, 360), "the tutorial's outer rectangle is %r"
          % (tutorial.outer(),))
    s.screen.crop("tutorial-window-gtk", tutorial.outer())
    for attempt in (1, 2):
        click(*tutorial.at(*CONTACT_BUTTON))
        wait_for("the contact address handed to the shell (%d)" % attempt,
                 lambda: len(program.contacts_made()) == attempt)
    check(program.contacts_made() == [CONTACT_URI] * 2, "the shell got %r" % program.contacts_made())
    check(find_window("^" + TUTORIAL_TITLE + "$") is not None, "contacting the author closed the tutorial")
    click(*tutorial.at(*GOT_IT_BUTTON))
    main = s.main_window("^" + re.escape(CAPTION) + "$")
    wait_for("the tutorial to go", lambda: find_window("^" + TUTORIAL_TITLE + "$") is None)
    check(program.setting(TUTORIAL_FLAG) == "关", "TutorialFlag is %r after the tutorial"
          % program.setting(TUTORIAL_FLAG))
    s.screen.wait_colour("the player unchanged", main, player, SITES[-1][3])
    s.screen.wait_colour("the search bar still shown", main, bar, SITES[-1][3], present=False)
    check(s.server.asked(TUTORIAL_VIDEO_PATH) == videos, "closing the tutorial navigated the player")

    s.play(main, s.server.url("/other_site.html"))
    box = wait_for("the warning box", lambda: find_window("^" + BOX_TITLE))
    check(find_window("^" + TUTORIAL_TITLE + "$") is None, "the tutorial came a second time")
    wait_for("always-on-top off under the warning box", lambda: "_NET_WM_STATE_ABOVE" not in main.state())
    s.screen.shot("first-warning")
    i = box.info()
    click(i["x"] + 10, i["y"] + 10)
    xdotool("key", "Return")
    wait_for("the warning box to close", lambda: find_window("^" + BOX_TITLE) is None)
    wait_for("always-on-top back", lambda: "_NET_WM_STATE_ABOVE" in main.state())

    subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
    check(program.ended("the close box") == 0, "the close box ended with a code other than 0")
    check(program.setting(TUTORIAL_FLAG) == "开", "TutorialFlag is %r after closing" % program.setting(TUTORIAL_FLAG))


def next_run(s):
    """The run after: no visit, and the tutorial's video button."""
    program = s.start("first")  # the first run's settings
    visits = s.server.asked(SHARE_PATH, ENGINE)
    main = s.main_window("^" + re.escape(CAPTION) + "$")
    wait_for("the engine to ask for the tutorial video", lambda: s.server.asked(TUTORIAL_VIDEO_PATH, ENGINE))
    s.play(main, s.server.url("/youku.html"))
    player = s.player_point(main)
    s.screen.wait_colour("the first site's player drawn", main, player, SITES[0][3])
    check(s.server.asked(SHARE_PATH, ENGINE) == visits, "the next run visited the share page again")

    videos = s.server.asked(TUTORIAL_VIDEO_PATH, ENGINE)
    s.play(main, s.server.url("/other_site.html"))
    tutorial = wait_for("the tutorial again", lambda: find_window("^" + TUTORIAL_TITLE + "$"))
    click(*tutorial.at(*VIDEO_BUTTON))
    main = s.main_window("^" + re.escape(CAPTION) + "$")
    wait_for("the player to ask for the tutorial video again",
             lambda: s.server.asked(TUTORIAL_VIDEO_PATH, ENGINE) > videos)
    s.screen.wait_colour("the tutorial video drawn", main, player, TUTORIAL_COLOUR)
    s.screen.wait_colour("the search bar hidden", main, (30, 40), TUTORIAL_COLOUR)
    s.screen.shot("next-video-tutorial")
    check(program.setting(TUTORIAL_FLAG) == "关", "TutorialFlag is not 关 after the tutorial")
    subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
    check(program.ended("the close box") == 0, "the close box ended with a code other than 0")
    check(program.setting(TUTORIAL_FLAG) == "开", "TutorialFlag is not 开 after closing")
    check(s.server.asked(SHARE_PATH, ENGINE) == visits, "the next run visited the share page")


def window_manager_running():
    value = run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
    return "window id" in value


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    for name in ("program", "pages", "artifacts"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    os.makedirs(args.artifacts, exist_ok=True)
    if display_missing("native_e2e"):
        return 1
    if not window_manager_running():
        print("native_e2e: no window manager on %s; scripts/test.sh starts openbox" % os.environ["DISPLAY"])
        return 1
    session = Session(args)
    failures = 0
    scenarios = (no_x_display, offline_start, first_run, next_run)
    try:
        for scenario in scenarios:
            try:
                scenario(session)
                print("PASS %s" % scenario.__name__, flush=True)
            except (Failure, subprocess.CalledProcessError) as failure:
                failures += 1
                print("FAIL %s: %s" % (scenario.__name__, failure), flush=True)
                try:
                    session.screen.shot("failed-" + scenario.__name__)
                except Exception:
                    pass
                for r in session.runs:
                    r.stop()
    finally:
        session.end()
    print("artifacts: %s" % args.artifacts)
    print("%d passed, %d failed" % (len(scenarios) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
