#!/usr/bin/env python3
"""End to end: the real program (plimsar_test.exe) under Wine on an X display.

A fixture HTTP server on 127.0.0.1 stands in for every address of the program
and logs what it is asked for. The program runs in a Wine virtual desktop of
its own (so that it gets window frames), is driven with xdotool, looked at
through window_probe.exe (geometry, styles, texts) and in screenshots that are
kept in the artifacts folder.
"""

import http.server
import os
import re
import subprocess
import sys
import time

from e2e_support import (Failure, PageHandler, RequestLog, check, display_missing, serve_in_background, slowed,
                         wine_driver_arguments)

DESKTOP = "plimsare2e"
SCREEN = (1280, 800)
SHARE_PATH = "/s/1kTnVrJx"
VIDEO_PATH = "/player.php/sid/XNTQ2MzE4NzQ0/v.swf"
NOTICE_PATH = "/zelvio/item/5c3a1e8f2b7d4c16ea4d"
SETTINGS_KEY = r"HKLM\Software\Zelvio"


# --- The fixture server -----------------------------------------------------

class Fixture(RequestLog):
    """Serves the probe, the share page, the notice and the tutorial video."""

    def __init__(self, pages):
        super().__init__()
        self.answered = []  # the targets answered so far, in order
        fixture = self
        # The Referer header of the last request of each target ("" for none).
        self.referers = {}

        class Handler(PageHandler):
            def do_GET(self):
                fixture.record(self.path)
                with fixture.lock:
                    fixture.referers[self.path] = self.headers.get("Referer", "")
                reply = fixture.reply(slowed(self.path).split("?")[0])
                fixture.record_answer(self.path)
                self.send_page(*reply)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.host = "127.0.0.1:%d" % self.port

        def page(name):
            with open(os.path.join(pages, name), "rb") as f:
                return f.read().replace(b"@HOST@", self.host.encode())

        html = "text/html; charset=utf-8"
        self.pages = {
            "/": (b"<html><body>portal</body></html>", html),
            SHARE_PATH: (page("share.html"), html),
            NOTICE_PATH: (page("notice_current.html"), html),
            "/other_site.html": (page("other_site.html"), html),
            VIDEO_PATH: (b"FWS\x0a" + b"\0" * 60, "application/x-shockwave-flash"),
        }
        serve_in_background(self.server)

    def reply(self, path):
        return self.pages.get(path, (None, "text/plain"))

    def record_answer(self, target):
        with self.lock:
            self.answered.append(target)

    def was_answered(self, target):
        """Whether a request for exactly `target` has had its answer."""
        with self.lock:
            return target in self.answered

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def closed_port():
    import socket
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


# --- Wine, the probe and the display -----------------------------------------

class Session:
    def __init__(self, args):
        self.args = args
        self.folder = os.path.dirname(os.path.abspath(args.program))
        self.artifacts = os.path.abspath(args.artifacts)
        os.makedirs(self.artifacts, exist_ok=True)
        self.shots = []
        self.processes = []

    def wine(self, *command, env=None, check_rc=True):
        # Output goes to a file: a pipe would stay open in the wineserver that
        # the first command starts.
        log = os.path.join(self.artifacts, "wine-command.log")
        # A command that starts while the previous test's wineserver is going
        # away can fail without a word; the registry commands run here are all
        # idempotent, so one more try once that server has gone is safe.
        for attempt in range(2):
            with open(log, "wb") as out:
                result = subprocess.run(["bash", self.args.wine_run] + list(command), cwd=self.folder,
                                        env=env or os.environ.copy(), stdin=subprocess.DEVNULL, stdout=out,
                                        stderr=subprocess.STDOUT)
            if result.returncode == 0 or command[0] != "reg" or os.path.getsize(log) > 0:
                break
            time.sleep(4)  # past the server's linger time after its last client
        if check_rc and result.returncode != 0:
            with open(log, "rb") as f:
                raise Failure("wine %s failed with exit code %d: %s" % (" ".join(command), result.returncode,
                                                                      f.read().decode(errors="replace")))
        return result

    @staticmethod
    def windows_path(path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def prepare(self):
        # Both programs run in one named virtual desktop of the screen's size.
        for exe in ("plimsar_test.exe", "window_probe.exe"):
            self.wine("reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\%s\\Explorer" % exe,
                      "/v", "Desktop", "/d", DESKTOP, "/f")
        self.wine("reg", "add", "HKCU\\Software\\Wine\\Explorer\\Desktops", "/v", DESKTOP,
                  "/d", "%dx%d" % SCREEN, "/f")
        # A first run: no settings of the program yet.
        self.wine("reg", "delete", SETTINGS_KEY, "/f", check_rc=False)
        self.wine("reg", "delete", r"HKCU\Software\Zelvio", "/f", check_rc=False)

    def settings(self):
        """The program's settings values, as exported by the registry."""
        out = os.path.join(self.artifacts, "settings.reg")
        if os.path.exists(out):
            os.remove(out)
        if self.wine("reg", "export", SETTINGS_KEY, self.windows_path(out), "/y", check_rc=False).returncode:
            return {}
        with open(out, "rb") as f:
            text = f.read().decode("utf-16")
        return dict(re.findall(r'^"(.*)"="(.*)"\r?$', text, re.M))

    def dump(self):
        """Every top-level window with its children, from window_probe.exe."""
        out = os.path.join(self.artifacts, "windows.txt")
        self.wine(self.args.probe, self.windows_path(out), "dump")
        windows = []
        with open(out, encoding="utf-8") as f:
            for line in f:
                kind, _, rest = line.rstrip("\n").partition(" ")
                fields = dict(re.findall(r"(\w+)=(.*?)(?= \w+=|$)", rest))
                for key in ("rect", "client", "screen"):
                    if key in fields:
                        fields[key] = tuple(int(v) for v in fields[key].split(","))
                if kind == "window":
                    fields["children"] = []
                    windows.append(fields)
                elif kind == "child":
                    next(w for w in windows if w["hwnd"] == fields["top"])["children"].append(fields)
        return windows

    def window(self, title_prefix, windows=None):
        for w in windows if windows is not None else self.dump():
            if w["title"].startswith(title_prefix):
                return w
        return None

    def wait_for(self, what, predicate, attempts=160):
        """Polls until `predicate` gives a true value, which is returned. A look that
        fails (the probe met a window while it was being made or destroyed) is one
        more try; the last such failure is reported if the wait runs out."""
        last_error = None
        for _ in range(attempts):
            try:
                value = predicate()
            except Failure as error:
                value, last_error = None, error
            if value:
                return value
            time.sleep(0.25)
        raise Failure("gave up waiting for " + what + ("" if last_error is None else " (last: %s)" % last_error))

    def desktop(self):
        found = subprocess.run(["xdotool", "search", "--name", "^%s - Wine desktop$" % DESKTOP],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
        return found[0].decode() if found else None

    def key(self, keys):
        desktop = self.wait_for("the Wine desktop window", self.desktop)
        subprocess.run(["xdotool", "windowfocus", "--sync", desktop], check=False)
        subprocess.run(["xdotool", "key", "--window", desktop] + keys.split(), check=True)

    def typed_keys(self, keys):
        """Keys through the X server's input (XTEST), to the focused window."""
        desktop = self.wait_for("the Wine desktop window", self.desktop)
        subprocess.run(["xdotool", "windowfocus", "--sync", desktop], check=False)
        subprocess.run(["xdotool", "key"] + keys.split(), check=True)

    def shot(self, name):
        desktop = self.wait_for("the Wine desktop window", self.desktop)
        path = os.path.join(self.artifacts, name + ".png")
        subprocess.run(["import", "-window", desktop, path], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        self.shots.append(path)
        return path

    def environment(self, fixture, probe_url):
        """The environment of the program on `fixture` with that probe."""
        env = os.environ.copy()
        env["PLIMSAR_FIXTURE_ORIGIN"] = fixture.host
        env["PLIMSAR_PROBE_URL"] = probe_url
        return env

    def start(self, fixture, probe_url, arguments=()):
        process = subprocess.Popen(["bash", self.args.wine_run, os.path.basename(self.args.program)] + list(arguments),
                                   cwd=self.folder, env=self.environment(fixture, probe_url),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def end_leftovers(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()


def child(window, cls=None, text=None):
    for c in window["children"]:
        if (cls is None or c["class"] == cls) and (text is None or c["text"] == text):
            return c
    return None


def ended(process, what):
    for _ in range(160):
        if process.poll() is not None:
            return process.returncode
        time.sleep(0.25)
    process.kill()
    raise Failure(what + ": the program did not end")


# --- The scenarios -------------------------------------------------------------

def offline_start(session, fixture):
    """Offline: the message box is all that shows, then exit code 0."""
    program = session.start(fixture, "http://127.0.0.1:%d/" % closed_port())
    box = session.wait_for("the offline message box to show", lambda: visible_window(session, "无网络："))
    check(child(box, text="未检测到网络…") is not None, "the offline box lacks its text: %r" % box)
    main = session.window("Plimsar")
    check(main is None or main["visible"] == "0", "MainWindow showed while offline")
    session.shot("offline")
    # Return through the X server's input (a sent key event was at times lost),
    # again while the box is there: it may take the keyboard a moment after it shows.
    session.wait_for("the offline box to go on Return",
                     lambda: session.window("无网络：") is None or session.typed_keys("Return"), attempts=20)
    check(ended(program, "offline start") == 0, "offline start ended with a code other than 0")
    check(fixture.asked_for(SHARE_PATH) == 0, "the first-run visit started while offline")
    check("第一次运行" not in session.settings(), "FirstRunFlag was written while offline")


def normal_start(session, fixture):
    program = session.start(fixture, "http://%s/" % fixture.host)
    main = session.wait_for("MainWindow to show",
                            lambda: (lambda w: w if w and w["visible"] == "1" else None)(session.window("Plimsar")))
    left, top, width, height = main["rect"]
    check((width, height) == (685, 485), "MainWindow's outer size is %dx%d" % (width, height))
    check((left, top) == ((SCREEN[0] - 685) // 2, (SCREEN[1] - 485) // 2),
          "MainWindow is not centred: %d,%d" % (left, top))
    check(main["caption"] == "1" and main["sizing"] == "1", "MainWindow lacks its title bar or sizing frame")
    button = child(main, text="迷你播放")
    label = child(main, text="视频地址：")
    edit = child(main, cls="Edit")
    check(button and label and edit, "the search bar's controls are missing: %r" % main["children"])
    check(button["shown"] == "1" and edit["shown"] == "1", "the search bar is not shown")
    bar_hwnd = edit["parent"]
    client_w = main["client"][0]
    check(button["rect"][0] == client_w - 85, "the button's left is %d for a client width of %d"
          % (button["rect"][0], client_w))
    check(edit["rect"][2] == client_w - 160, "the address box is %d wide" % edit["rect"][2])
    session.wait_for("the player to request the tutorial video", lambda: fixture.asked_for(VIDEO_PATH))
    session.wait_for("the first-run visit to request the share page", lambda: fixture.asked_for(SHARE_PATH))
    session.shot("main")

    def bar_shown():
        w = session.window("Plimsar")
        return next(c for c in w["children"] if c["hwnd"] == bar_hwnd)["own_visible"] == "1"

    session.key("F11")
    session.wait_for("F11 to hide the search bar", lambda: not bar_shown())
    session.shot("main-f11")
    session.key("F11")
    session.wait_for("F11 to show the search bar again", bar_shown)

    session.key("F10")
    bare = session.wait_for("F10 to remove the title bar",
                            lambda: (lambda w: w if w["caption"] == "0" else None)(session.window("Plimsar")))
    check(bare["rect"] == main["rect"], "F10 moved or resized the window: %r" % (bare["rect"],))
    check(bare["client"] == (685, 485), "without a border the client area is %r" % (bare["client"],))
    check(child(bare, text="迷你播放")["rect"][0] == 600, "no layout after F10")
    session.shot("main-f10")
    session.key("F10")
    session.wait_for("F10 to restore the title bar",
                     lambda: session.window("Plimsar")["caption"] == "1")

    session.wine(args.probe, session.windows_path(os.path.join(session.artifacts, "resize.txt")),
                 "resize", "500", "300")
    resized = session.wait_for("the resize", lambda: (lambda w: w if w["rect"][2] == 500 else None)(
        session.window("Plimsar")))
    client_w = resized["client"][0]
    check(child(resized, text="迷你播放")["rect"][0] == client_w - 85, "the button did not follow the resize")
    check(child(resized, cls="Edit")["rect"][2] == client_w - 160, "the address box did not follow the resize")
    session.shot("main-resized")

    session.typed_keys("alt+F4")
    check(ended(program, "closing MainWindow") == 0, "closing ended with a code other than 0")
    check(session.settings().get("图文教程") == "开", "TutorialFlag is not 开 after closing: %r"
          % session.settings())


def click(control):
    x, y = control["screen"]
    w, h = control["rect"][2:]
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)


def visible_window(session, title):
    w = session.window(title)
    return w if w and w["visible"] == "1" else None


def tutorial(session, fixture):
    """An unrecognised address opens the tutorial; its close box brings MainWindow back unchanged."""
    program = session.start(fixture, "http://%s/" % fixture.host)
    main = session.wait_for("MainWindow to show", lambda: visible_window(session, "Plimsar"))
    videos = session.wait_for("the player's first request", lambda: fixture.asked_for(VIDEO_PATH))
    click(child(main, cls="Edit"))
    subprocess.run(["xdotool", "type", "--delay", "20", "http://%s/other_site.html" % fixture.host], check=True)
    session.typed_keys("Return")
    tutorial = session.wait_for("the tutorial to open", lambda: visible_window(session, "图文教程"))
    check(fixture.asked_for("/other_site.html") == 1, "mini play did not fetch the address")
    left, top, width, height = tutorial["rect"]
    check((width, height) == (435, 360), "the tutorial's outer size is %dx%d" % (width, height))
    check((left, top) == ((SCREEN[0] - 435) // 2, (SCREEN[1] - 360) // 2), "the tutorial is not centred")
    check(tutorial["caption"] == "1" and tutorial["sizing"] == "0", "the tutorial's border is not fixed")
    hidden = session.window("Plimsar")
    check(hidden["visible"] == "0" and hidden["enabled"] == "0", "MainWindow is not hidden and disabled")
    for text in ("观看视频教程", "我 知 道 了", "联 系 作 者", "请输入正确的优酷、土豆、乐视视频网址！",
                 "按下F10显示、隐藏标题栏。", "按下F11显示、隐藏视频搜索。"):
        check(child(tutorial, text=text) is not None, "the tutorial lacks %s" % text)
    session.shot("tutorial")

    # A click on the title bar makes it the active window; Alt+F4 is its close box's command.
    subprocess.run(["xdotool", "mousemove", str(left + width // 2), str(top + 10), "click", "1"], check=True)
    session.typed_keys("alt+F4")
    back = session.wait_for("MainWindow to come back", lambda: visible_window(session, "Plimsar"))
    check(session.window("图文教程") is None, "the tutorial window still exists")
    check(back["enabled"] == "1", "MainWindow stayed disabled")
    check(child(back, cls="Edit")["shown"] == "1", "the search bar went away")
    # The flag is stored as the tutorial goes, which may be just after MainWindow shows again.
    session.wait_for("TutorialFlag to be 关 after the tutorial",
                     lambda: session.settings().get("图文教程") == "关", attempts=20)
    check(fixture.asked_for(VIDEO_PATH) == videos, "closing the tutorial navigated the player")
    click(child(back, cls="Edit"))
    session.typed_keys("alt+F4")
    check(ended(program, "closing MainWindow") == 0, "closing ended with a code other than 0")
    check(session.settings().get("图文教程") == "开", "TutorialFlag is not 开 after closing")


def check_layout(window):
    """The search bar spans the client area and the player fills it."""
    client_w, client_h = window["client"]
    check(child(window, text="迷你播放")["rect"][0] == client_w - 85, "the button's left is %d for a client "
          "width of %d" % (child(window, text="迷你播放")["rect"][0], client_w))
    check(child(window, cls="Edit")["rect"][2] == client_w - 160, "the address box did not follow the size")
    players = [c for c in window["children"] if c["class"] == "PlimsarBrowser" and c["shown"] == "1"]
    check(len(players) == 1 and players[0]["rect"] == (0, 0, client_w, client_h),
          "the player does not fill the %dx%d client area: %r" % (client_w, client_h,
                                                                 [p["rect"] for p in players]))


def window_kept(session, fixture):
    """A maximize lays MainWindow out over the whole client area; its place and
    size come back at the next start, and a place larger than the screen and
    over its edge comes back fully on it."""
    probe_out = session.windows_path(os.path.join(session.artifacts, "place.txt"))
    program = session.start(fixture, "http://%s/" % fixture.host)
    session.wait_for("MainWindow to show", lambda: visible_window(session, "Plimsar"))
    session.wine(args.probe, probe_out, "maximize")
    big = session.wait_for("the maximize", lambda: (lambda w: w if w and w["client"][0] >= SCREEN[0] - 16
                                                     else None)(visible_window(session, "Plimsar")))
    check_layout(big)
    session.shot("main-maximized")
    session.wine(args.probe, probe_out, "place", "62", "100", "900", "600")
    placed = session.wait_for("the move to 62,100 at 900x600", lambda: (
        lambda w: w if w and w["rect"] == (62, 100, 900, 600) else None)(visible_window(session, "Plimsar")))
    check_layout(placed)
    click(child(placed, cls="Edit"))
    session.typed_keys("alt+F4")
    check(ended(program, "closing MainWindow") == 0, "closing ended with a code other than 0")
    stored = session.settings()
    check((stored.get("窗口位置"), stored.get("窗口大小")) == ("62,100", "900,600"),
          "the place stored is %r" % stored)

    program = session.start(fixture, "http://%s/" % fixture.host)
    back = session.wait_for("MainWindow to show", lambda: visible_window(session, "Plimsar"))
    check(back["rect"] == (62, 100, 900, 600), "MainWindow came back at %r" % (back["rect"],))
    check_layout(back)
    session.wine(args.probe, probe_out, "place", "700", "400", str(SCREEN[0] + 100), str(SCREEN[1] + 60))
    session.wait_for("the window over the screen's edge", lambda: (lambda w: w and w["rect"][0] == 700)(
        visible_window(session, "Plimsar")))
    click(child(visible_window(session, "Plimsar"), cls="Edit"))
    session.typed_keys("alt+F4")
    check(ended(program, "closing MainWindow") == 0, "closing ended with a code other than 0")

    program = session.start(fixture, "http://%s/" % fixture.host)
    fitted = session.wait_for("MainWindow to show", lambda: visible_window(session, "Plimsar"))
    left, top, width, height = fitted["rect"]
    check(left >= 0 and top >= 0 and left + width <= SCREEN[0] and top + height <= SCREEN[1] and width > 685,
          "MainWindow is not fully on the screen: %r" % (fitted["rect"],))
    check_layout(fitted)
    session.shot("main-fitted")
    click(child(fitted, cls="Edit"))
    session.typed_keys("alt+F4")
    check(ended(program, "closing MainWindow") == 0, "closing ended with a code other than 0")


def run_scenarios(session, fixture, scenarios):
    """Runs each scenario, keeping a screenshot of any that fails and ending
    what it left running; prints the tally and returns the exit code."""
    failures = 0
    try:
        for scenario in scenarios:
            try:
                scenario(session, fixture)
                print("PASS %s" % scenario.__name__)
            except Failure as failure:
                failures += 1
                print("FAIL %s: %s" % (scenario.__name__, failure))
                try:
                    session.shot("failed-" + scenario.__name__)
                except Exception:
                    pass
                session.end_leftovers()
    finally:
        session.end_leftovers()
        fixture.stop()
    print("screenshots: " + " ".join(session.shots))
    print("%d passed, %d failed" % (len(scenarios) - failures, failures))
    return 1 if failures else 0


def main():
    parser = wine_driver_arguments()
    global args
    args = parser.parse_args()
    for name in ("program", "probe", "wine_run", "pages", "artifacts"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    if display_missing("shell_e2e"):
        return 1
    session = Session(args)
    fixture = Fixture(args.pages)
    session.prepare()
    return run_scenarios(session, fixture, (offline_start, normal_start, tutorial, window_kept))

if __name__ == "__main__":
    sys.exit(main())
