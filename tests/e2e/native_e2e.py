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
from demo_server import DemoServer, EMBED_COLOUR, SHARE_PATH, SITES, TUTORIAL_VIDEO_PATH, TUTORIAL_COLOUR  # noqa: E402
from e2e_support import Failure, check, display_missing, wait_for  # noqa: E402

CAPTION = "Plimsar 使用人数：12,345"
TUTORIAL_TITLE = "图文教程"
BOX_TITLE = "Qesto提示："
OFFLINE_TITLE = "无网络："
CONTACT_URI = "tencent://message/?uin=1054873269&Menu=yes"
ENGINE = "AppleWebKit"  # in the user agent of every request of the browser engine
FIRST_RUN_FLAG = "software\\Zelvio\\第一次运行"
TUTORIAL_FLAG = "software\\Zelvio\\图文教程"
POSITION_VALUE = "software\\Zelvio\\窗口位置"
SIZE_VALUE = "software\\Zelvio\\窗口大小"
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

    def __init__(self, args, server, home, probe_url=None, arguments=()):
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
        self.env = env
        self.settings_file = os.path.join(config, "plimsar", "settings")
        self.log = open(os.path.join(args.artifacts, "program.log"), "ab")
        self.process = subprocess.Popen([args.program] + list(arguments), env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def settings(self):
        """The settings file's values by path, as texts."""
        values = {}
        if not os.path.exists(self.settings_file):
            return values
        with open(self.settings_file, "rb") as f:
            content = f.read()
        # UTF-8; an escape stands for code page 936 bytes.
        text = content.decode("utf-8").encode("gbk")
        for line in text.split(b"\n"):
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

    def start(self, home_name, probe_url=None, arguments=()):
        run_ = Run(self.args, self.server, os.path.join(self.temp, home_name), probe_url, arguments)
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


# The band of the page that says the engine cannot show a player (ui/player_pages.cpp).
CANNOT_SHOW_COLOUR = "#37474f"
# The user's rules file of rules_run, for a server at @HOST@: a page rule, an
# address rule with a referer, and an address rule whose player is Flash.
USER_RULES = """[[rule]]
name = "页面规则"
page = 'data-embed="(http[^"]+)"'
player = '$1'

[[rule]]
name = "address rule"
address = '/watch/(\\w+)$'
player = 'http://@HOST@/embed/@PREFIX@$1'
referer = 'http://@HOST@/embedder/'

[[rule]]
name = "flash"
address = '/flashpage/(\\w+)$'
player = 'http://@HOST@/flash/$1.swf'
"""
# A file that parses but whose second rule's pattern (line 6) is bad.
BROKEN_RULES = """[[rule]]
name = "good"
address = '/watch/(\\w+)$'
player = 'http://@HOST@/embed/broken-$1'
[[rule]]
page = 'x(('
name = "bad"
player = '$1'
"""


def rules_run(s):
    """The user's rules file: a page rule and an address rule play, the referer
    reaches the player's request, a built-in match wins, edits apply at the next
    Enter, a broken file is said and left alone, a Flash answer is said, and a
    file: player value leads to the tutorial."""
    program = s.start("rules")
    rules = os.path.join(program.home, "config", "plimsar", "rules.toml")
    os.makedirs(os.path.dirname(rules), exist_ok=True)

    def write_rules(text, prefix=""):
        with open(rules, "w", encoding="utf-8") as f:
            f.write(text.replace("@HOST@", s.server.host).replace("@PREFIX@", prefix))

    write_rules(USER_RULES)
    main = s.main_window("^" + re.escape(CAPTION) + "$")
    wait_for("the engine to ask for the tutorial video", lambda: s.server.asked(TUTORIAL_VIDEO_PATH, ENGINE))
    player = s.player_point(main)

    def plays(address, player_path, what):
        before = s.server.asked(player_path, ENGINE)
        s.play(main, s.server.url(address))
        wait_for("the engine to ask for %s" % what, lambda: s.server.asked(player_path, ENGINE) > before)

    plays("/user_rule.html", "/embed/page1", "the page rule's player")
    s.screen.wait_colour("the page rule's player drawn", main, player, EMBED_COLOUR)
    plays("/watch/abc", "/embed/abc", "the address rule's player")
    referers = s.server.referers_of("/embed/abc")
    check(referers[-1] == s.server.url("/embedder/"), "the player was asked with Referer %r" % referers[-1])
    s.screen.wait_colour("the address rule's player drawn", main, player, EMBED_COLOUR)
    s.screen.shot("rules-referer")

    youku = SITES[0]
    embeds = s.server.asked("/embed/both")
    plays("/user_rule_and_youku.html", youku[2], "the built-in rule's player")
    s.screen.wait_colour("the built-in rule's player drawn", main, player, youku[3])
    check(s.server.asked("/embed/both") == embeds, "the user rule played over a built-in match")

    write_rules(USER_RULES, prefix="edited-")
    plays("/watch/xyz", "/embed/edited-xyz", "the edited rule's player")

    write_rules(BROKEN_RULES)
    with open(rules, "rb") as f:
        broken = f.read()
    before = s.server.asked("/embed/broken-b1", ENGINE)
    s.play(main, s.server.url("/watch/b1"))
    box = wait_for("the rules file's message", lambda: find_window("^" + BOX_TITLE))
    s.screen.shot("rules-broken")
    i = box.info()
    click(i["x"] + 10, i["y"] + 10)
    xdotool("key", "Return")
    wait_for("the message to close", lambda: find_window("^" + BOX_TITLE) is None)
    wait_for("the good rule of the broken file to play", lambda: s.server.asked("/embed/broken-b1", ENGINE) > before)
    with open(os.path.join(s.args.artifacts, "program.log"), encoding="utf-8", errors="replace") as f:
        said = f.read()
    check(rules in said and "第 6 行" in said, "standard error did not name the file and line 6")
    plays("/youku.html", youku[2], "the built-in player with a broken file")
    check(find_window("^" + BOX_TITLE) is None, "the same mistake was said twice")
    with open(rules, "rb") as f:
        check(f.read() == broken, "the broken rules file was changed")

    write_rules(USER_RULES)
    plays("/flashpage/clip", "/flash/clip.swf", "the Flash player")
    s.screen.wait_colour("the cannot-show page", main, (20, main.info()["h"] // 2),
                         CANNOT_SHOW_COLOUR)
    s.screen.shot("rules-cannot-show")

    s.play(main, s.server.url("/letv_file.html"))
    tutorial = wait_for("the tutorial for a file: player", lambda: find_window("^" + TUTORIAL_TITLE + "$"))
    click(*tutorial.at(*GOT_IT_BUTTON))
    main = s.main_window("^" + re.escape(CAPTION) + "$")
    s.screen.wait_colour("the player left as it was", main, (20, main.info()["h"] // 2),
                         CANNOT_SHOW_COLOUR)
    # Closed, so that the next scenario's program can take F10 and F11.
    subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
    check(program.ended("the close box") == 0, "the close box ended with a code other than 0")
# The seconds the slow server waits before it answers.
SLOW_SECONDS = 20
# How soon a hotkey must act while a fetch is pending.
ANSWER_BOUND = 1.0


def acted_within(screen, window, point, colour, pressed):
    """Seconds from `pressed` to the start of the first screenshot in which the
    client point of `window` shows `colour`; what that screenshot shows happened
    before it started."""
    for _ in range(40):
        started = time.monotonic()
        x, y = window.at(*point)
        if near(screen.pixel(screen.shot(), x, y), colour):
            return started - pressed
    raise Failure("gave up waiting for the colour %s" % colour)


def never_frozen(s):
    """A fetch the server answers after 20 s leaves the window answering: F11
    acts within a second; Esc abandons the fetch (no tutorial when its page
    arrives) and the next address plays at once."""
    program = s.start("frozen")
    main = s.main_window("^" + re.escape(CAPTION) + "$")
    player, bar = s.player_point(main), (30, 40)
    s.screen.wait_colour("the tutorial video drawn", main, player, TUTORIAL_COLOUR)
    slow = "/slow/%d/other_site.html" % SLOW_SECONDS
    s.play(main, s.server.url(slow))
    wait_for("the slow page to be asked for", lambda: s.server.asked_exactly(slow), attempts=40)

    pressed = time.monotonic()
    xdotool("key", "F11")
    took = acted_within(s.screen, main, bar, TUTORIAL_COLOUR, pressed)
    check(not s.server.was_answered(slow), "the slow page was answered before F11 acted")
    check(took <= ANSWER_BOUND, "F11 acted %.2f s after the press during the fetch" % took)
    s.screen.shot("frozen-f11")
    xdotool("key", "F11")
    s.screen.wait_colour("F11 to show the search bar again", main, bar, TUTORIAL_COLOUR, present=False)

    xdotool("key", "Escape")
    check(find_window("^Plimsar") is not None, "Esc closed MainWindow")
    page, site, player_path, colour = SITES[0]
    s.play(main, s.server.url("/" + page))
    s.screen.wait_colour("the %s player drawn after Esc" % site, main, player, colour)
    check(not s.server.was_answered(slow), "the next address waited for the abandoned fetch")
    s.screen.shot("frozen-next-plays")

    wait_for("the slow page's answer", lambda: s.server.was_answered(slow), attempts=4 * SLOW_SECONDS + 40)
    time.sleep(1.5)  # what would follow the abandoned fetch has had its time
    check(find_window("^" + TUTORIAL_TITLE + "$") is None, "the abandoned fetch opened the tutorial")
    check(find_window("^" + BOX_TITLE) is None, "the abandoned fetch showed a box")
    s.screen.wait_colour("the player unchanged after the abandoned fetch", main, player, colour)
    check(program.setting(TUTORIAL_FLAG) is None, "TutorialFlag was written: %r" % program.setting(TUTORIAL_FLAG))
    subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
    check(program.ended("the close box") == 0, "the close box ended with a code other than 0")


def window_kept(s):
    """Resizes made by the window manager and a maximize lay the player out over
    the whole client area; the window comes back where it was left and its size,
    and a place partly off the screen and larger than it is brought onto it."""
    program = s.start("kept")
    main = s.main_window("^" + re.escape(CAPTION) + "$")
    colour = SITES[0][3]
    s.play(main, s.server.url("/" + SITES[0][0]))
    s.screen.wait_colour("the first site's player drawn", main, s.player_point(main), colour)

    def fills(what):
        """The player's colour in every corner of the client area below the
        search bar."""
        i = main.info()
        for point in ((4, 60), (i["w"] - 4, 60), (4, i["h"] - 4), (i["w"] - 4, i["h"] - 4)):
            s.screen.wait_colour("%s: the player at %r" % (what, point), main, point, colour)

    # wmctrl asks the window manager, as a pager does; the program is not told.
    subprocess.run(["wmctrl", "-i", "-r", main.wid, "-e", "0,-1,-1,900,600"], check=True)
    wait_for("the window manager's resize", lambda: (main.info()["w"], main.info()["h"]) == (900, 600))
    fills("after a resize by the window manager")
    s.screen.shot("kept-resized")
    # The sizing grip at the frame's bottom-right corner, dragged as a person does.
    x, y, w, h = main.outer()
    xdotool("mousemove", x + w - 3, y + h - 3, "mousedown", 1)
    for step in range(1, 6):
        xdotool("mousemove", x + w - 3 - 20 * step, y + h - 3 - 10 * step)
    xdotool("mouseup", 1)
    wait_for("the grip to make the window smaller", lambda: main.info()["w"] < 900 and main.info()["h"] < 600)
    fills("after a drag of the sizing grip")
    s.screen.shot("kept-grip")
    subprocess.run(["wmctrl", "-i", "-r", main.wid, "-b", "add,maximized_vert,maximized_horz"], check=True)
    wait_for("the maximize", lambda: main.info()["w"] >= s.screen.width - 2)
    fills("maximized")
    s.screen.shot("kept-maximized")
    subprocess.run(["wmctrl", "-i", "-r", main.wid, "-b", "remove,maximized_vert,maximized_horz"], check=True)
    wait_for("the maximize undone", lambda: main.info()["w"] < 900)
    subprocess.run(["wmctrl", "-i", "-r", main.wid, "-e", "0,62,100,-1,-1"], check=True)
    wait_for("the move to (62, 100)", lambda: main.outer()[:2] == (62, 100))
    left = main.outer()
    subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
    check(program.ended("the close box") == 0, "the close box ended with a code other than 0")
    check(program.setting(POSITION_VALUE) == "62,100", "the position stored is %r" % program.setting(POSITION_VALUE))
    check(program.setting(SIZE_VALUE) == "%d,%d" % left[2:], "the size stored is %r" % program.setting(SIZE_VALUE))

    program = s.start("kept")
    main = s.main_window("^" + re.escape(CAPTION) + "$")
    wait_for("the window back where it was left", lambda: main.outer() == left)
    s.screen.shot("kept-restored")

    # Larger than the screen and over its bottom-right edge, as a window left
    # on a larger monitor finds a smaller one.
    subprocess.run(["wmctrl", "-i", "-r", main.wid, "-e", "0,400,300,%d,%d" % (s.screen.width + 100,
                                                                            s.screen.height + 60)], check=True)
    wait_for("the window over the screen's edge", lambda: main.outer()[0] + main.outer()[2] > s.screen.width)
    beyond = main.outer()
    subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
    check(program.ended("the close box") == 0, "the close box ended with a code other than 0")
    check(program.setting(POSITION_VALUE) == "%d,%d" % beyond[:2], "the position stored is %r"
          % program.setting(POSITION_VALUE))

    program = s.start("kept")
    main = s.main_window("^" + re.escape(CAPTION) + "$")

    def on_screen():
        x, y, w, h = main.outer()
        return x >= 0 and y >= 0 and x + w <= s.screen.width and y + h <= s.screen.height and w > 600
    wait_for("the window fully on the screen", on_screen)
    s.screen.wait_colour("the tutorial video filling the client area", main,
                         (main.info()["w"] - 4, main.info()["h"] - 4), TUTORIAL_COLOUR)
    s.screen.shot("kept-on-screen")
    subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
    check(program.ended("the close box") == 0, "the close box ended with a code other than 0")


class SmallScreen:
    """A second X display of 800x600 with openbox, on the first free display
    number after the current one; X tools and the programs started while it is
    entered go to it. Ended by the PIDs of what it started."""

    SIZE = (800, 600)

    def __init__(self):
        n = int(os.environ["DISPLAY"].lstrip(":").split(".")[0]) + 1
        while os.path.exists("/tmp/.X11-unix/X%d" % n) or os.path.exists("/tmp/.X%d-lock" % n):
            n += 1
        self.display = ":%d" % n
        self.processes = [subprocess.Popen(["Xvfb", self.display, "-screen", "0", "%dx%dx24" % self.SIZE,
                                            "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)]
        wait_for("the small display", lambda: os.path.exists("/tmp/.X11-unix/X%d" % n))
        self.processes.append(subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=self.display),
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.previous = os.environ["DISPLAY"]

    def __enter__(self):
        os.environ["DISPLAY"] = TOOL_ENV["DISPLAY"] = self.display
        wait_for("openbox on the small display", window_manager_running)
        return self

    def __exit__(self, *exc):
        os.environ["DISPLAY"] = TOOL_ENV["DISPLAY"] = self.previous
        for process in reversed(self.processes):
            process.terminate()
            process.wait()


def small_screen(s):
    """A place left on a larger screen comes back fully visible on a smaller one."""
    program = s.start("small")
    main = s.main_window("^" + re.escape(CAPTION) + "$")
    subprocess.run(["wmctrl", "-i", "-r", main.wid, "-e", "0,500,300,-1,-1"], check=True)
    wait_for("the move to (500, 300)", lambda: main.outer()[:2] == (500, 300))
    left = main.outer()
    subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
    check(program.ended("the close box") == 0, "the close box ended with a code other than 0")
    with SmallScreen():
        program = s.start("small")
        main = s.main_window("^" + re.escape(CAPTION) + "$")
        width, height = SmallScreen.SIZE
        # The nearest place fully on the screen: moved, not shrunk, as it fits.
        fitted = (width - left[2], height - left[3], left[2], left[3])
        wait_for("the window fully on the %dx%d screen at %r" % (width, height, fitted),
                 lambda: main.outer() == fitted)
        path = os.path.join(s.args.artifacts, "small-screen.png")
        subprocess.run(["import", "-window", "root", path], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
        check(program.ended("the close box") == 0, "the close box ended with a code other than 0")


# _MOTIF_WM_HINTS: flags (1: functions given, 2: decorations given), the
# functions (1: all but those named, 2: resize, 8: minimize, 16: maximize) and the
# decorations (1: all but those named, 4: resize handles, 32: minimize, 64: maximize).
MWM_FLAG_FUNCTIONS, MWM_FLAG_DECORATIONS = 1, 2
MWM_FUNC_ALL, MWM_FUNC_RESIZE, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 1, 2, 8, 16
MWM_DECOR_ALL, MWM_DECOR_RESIZEH, MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 1, 4, 32, 64


def fixed_windows(s):
    """The tutorial and the message boxes tell the window manager they have no
    minimize or maximize button and no sizing frame (Motif hints), and openbox
    offers neither maximize nor resize for them; MainWindow keeps them all.
    (openbox keeps minimize on every decorated window whatever the hints say.)"""
    def motif(window):
        values = [int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]+", window.prop("_MOTIF_WM_HINTS"))]
        return values[:3] if len(values) >= 3 else None

    program = s.start("fixed")
    main = s.main_window("^" + re.escape(CAPTION) + "$")
    actions = main.prop("_NET_WM_ALLOWED_ACTIONS")
    for action in ("MAXIMIZE_HORZ", "MINIMIZE", "RESIZE"):
        check("_NET_WM_ACTION_" + action in actions, "MainWindow lacks %s: %s" % (action, actions))
    hints = motif(main)
    if hints and hints[0] & MWM_FLAG_FUNCTIONS and not hints[1] & MWM_FUNC_ALL:
        wanted = MWM_FUNC_RESIZE | MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE
        check(hints[1] & wanted == wanted, "MainWindow's Motif hints take functions away: %r" % (hints,))
    for name, title in (("tutorial", "^" + TUTORIAL_TITLE + "$"), ("box", "^" + BOX_TITLE)):
        main = s.main_window("^" + re.escape(CAPTION) + "$")
        s.play(main, s.server.url("/other_site.html"))  # the tutorial first, the warning box after
        window = wait_for("the " + name, lambda: find_window(title))
        actions = wait_for("the allowed actions of the " + name, lambda: window.prop("_NET_WM_ALLOWED_ACTIONS"))
        for action in ("MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"):
            check("_NET_WM_ACTION_" + action not in actions, "the %s allows %s: %s" % (name, action, actions))
        check("_NET_WM_ACTION_MOVE" in actions, "the %s cannot be moved: %s" % (name, actions))
        hints = motif(window)
        check(hints is not None and hints[0] & MWM_FLAG_FUNCTIONS and hints[0] & MWM_FLAG_DECORATIONS,
              "the %s has no Motif functions and decorations: %r" % (name, hints))
        check(not hints[1] & (MWM_FUNC_ALL | MWM_FUNC_RESIZE | MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE),
              "the %s's Motif functions offer more than move and close: %#x" % (name, hints[1]))
        check(not hints[2] & (MWM_DECOR_ALL | MWM_DECOR_RESIZEH | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE),
              "the %s's Motif decorations have more than title and border: %#x" % (name, hints[2]))
        s.screen.shot("fixed-" + name)
        if name == "box":
            i = window.info()
            click(i["x"] + 10, i["y"] + 10)
            xdotool("key", "Return")
            wait_for("the warning box to close", lambda: find_window(title) is None)
        else:
            click(*window.at(*GOT_IT_BUTTON))
            wait_for("the tutorial to go", lambda: find_window(title) is None)
    main = s.main_window("^" + re.escape(CAPTION) + "$")
    subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
    check(program.ended("the close box") == 0, "the close box ended with a code other than 0")


def window_manager_running():
    value = run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
    return "window id" in value


def run_driver(driver, scenarios, server=None):
    """Parses a native driver's options, checks the display and runs
    `scenarios` (functions of a Session) in order; `server(pages)` makes the
    fixture server when the demo's own is not enough. The process's exit code."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--only", help="run only the scenario of this name")
    args = parser.parse_args()
    for name in ("program", "pages", "artifacts"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    os.makedirs(args.artifacts, exist_ok=True)
    if display_missing(driver):
        return 1
    if not window_manager_running():
        print("%s: no window manager on %s; scripts/test.sh starts openbox" % (driver, os.environ["DISPLAY"]))
        return 1
    return run_scenarios(args, scenarios, server)


def run_scenarios(args, scenarios, server=None):
    """Runs each scenario on one Session, keeping a screenshot of each failure;
    `server(pages)` makes the fixture server when the demo's own is not enough.
    The process's exit code (1 when any failed)."""
    session = Session(args)
    if server:
        session.server.stop()
        session.server = server(args.pages)
    failures = 0
    if getattr(args, "only", None):
        scenarios = tuple(f for f in scenarios if f.__name__ == args.only)
    try:
        for scenario in scenarios:
            try:
                scenario(session)
                print("PASS %s" % scenario.__name__, flush=True)
            except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as failure:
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
    sys.exit(run_driver("native_e2e", (no_x_display, offline_start, first_run, next_run, rules_run, never_frozen, window_kept,
                                        small_screen, fixed_windows)))
