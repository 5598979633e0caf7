#!/usr/bin/env python3
"""End to end: mini play and the notices of the real program (plimsar_test.exe)
under Wine on an X display.

Builds on shell_e2e.py (fixture server, Wine session, window dumps and
screenshots). The fixture server also serves every page of tests/pages and the
player addresses built from them; the scenarios paste an address into the
address box (WM_SETTEXT through window_probe.exe), click into the box and press
Enter with xdotool, and watch the fixture server for what the player asks for.

With --without-vbscript the program runs with Wine's vbscript.dll disabled, as
on a Windows whose VBScript is gone; --select-engine puts the test build's
regex objects on the engine it names (PLIMSAR_REGEX_ENGINE); --engine names the
regular-expression engine the program must report its site rules run on (the
test build writes its name to the file that PLIMSAR_REPORT_REGEX_ENGINE names).
"""

import getpass
import os
import subprocess
import sys
import time

import shell_e2e as e2e
from e2e_support import display_missing, wine_driver_arguments
from shell_e2e import Failure, check, child, ended

YOUKU_PLAYER = "/player.php/sid/XNjQ1MjM0NTY4/v.swf"
TUDOU_PLAYER = "/v/Xk3vB9_qLmA/v.swf"
LETV_PLAYER = "/player/swfPlayer.swf?id=1794216&amp;vid=1794216&amp"
USAGE_CAPTION = "Plimsar 使用人数：12,345"
WARNING_TEXT = "请输入正确的优酷、土豆、乐视视频网址！"
QUESTION_TEXT = "软件已更新，是否更新最新版本？"
BOX_TITLE = "Qesto提示："
# The user's rules file (in the Wine user's %APPDATA%\Plimsar) of mini_play:
# one address rule with a referer, for a server at @HOST@.
USER_RULES = """[[rule]]
name = "address rule"
address = '/watch/(\\w+)$'
player = 'http://@HOST@/embed/$1'
referer = 'http://@HOST@/embedder/'
"""
RULE_PLAYER = "/embed/abc"
IDNO = 7
PLAY_BUTTON = "迷你播放"
# The styled button's face (ui/window_win.h): where the search bar is shown.
BUTTON_FACE = (0x2B, 0x7C, 0xD3)
# The seconds the slow server waits before it answers, and how soon a hotkey
# must act meanwhile.
SLOW_SECONDS = 20
ANSWER_BOUND = 1.0


def hexed(text):
    return text.encode("utf-8").hex()


class PlaySession(e2e.Session):
    def probe_says(self, *command):
        """Runs window_probe.exe; its output, or None when it found nothing."""
        out = os.path.join(self.artifacts, "probe_says.txt")
        if os.path.exists(out):
            os.remove(out)
        result = self.wine(self.args.probe, self.windows_path(out), *command, check_rc=False)
        if result.returncode != 0 or not os.path.exists(out):
            return None
        with open(out, encoding="utf-8") as f:
            return f.read().strip()

    def topmost(self):
        return self.probe_says("topmost") == "topmost=1"

    def click(self, title, which):
        """A left click on the centre of a child of a visible top-level window."""
        point = self.wait_for("%s in %s" % (which, title),
                              lambda: self.probe_says("point", hexed(title), which))
        x, y = point.split()
        desktop = self.wait_for("the Wine desktop window", self.desktop)
        e2e.subprocess.run(["xdotool", "mousemove", "--window", desktop, x, y, "click", "1"], check=True)

    def play(self, address):
        """Pastes `address` into the address box and presses Enter in it."""
        check(self.probe_says("settext", hexed(address)) == "ok", "no address box to paste into")
        self.click("Plimsar", "Edit")
        self.typed_keys("Return")

    def visible(self, title):
        w = self.window(title)
        return w if w and w["visible"] == "1" else None


def serve_pages(fixture, pages):
    html = "text/html; charset=utf-8"
    for name in sorted(os.listdir(pages)):
        if name.endswith(".html"):
            with open(os.path.join(pages, name), "rb") as f:
                fixture.pages["/" + name] = (f.read().replace(b"@HOST@", fixture.host.encode()), html)
    fixture.pages[RULE_PLAYER] = (b"<html><body>rule player</body></html>", html)
    swf = (b"FWS\x0a" + b"\0" * 60, "application/x-shockwave-flash")
    for path in (YOUKU_PLAYER, TUDOU_PLAYER, LETV_PLAYER.split("?")[0]):
        fixture.pages[path] = swf


def user_rules_file(session):
    """The rules file in the Wine user's application data folder."""
    prefix = os.environ.get("WINEPREFIX")
    if not prefix:
        root = os.path.dirname(os.path.abspath(session.args.program))
        while not os.path.exists(os.path.join(root, "CMakeCache.txt")):
            root = os.path.dirname(root)
        prefix = os.path.join(root, "wineprefix")
    return os.path.join(prefix, "drive_c", "users", getpass.getuser(), "AppData", "Roaming", "Plimsar",
                        "rules.toml")


def engine_used(session):
    """The regular-expression engine the test build reported at start."""
    path = os.path.join(session.artifacts, "regex-engine.txt")
    if not os.path.exists(path):
        return None
    with open(path, encoding="ascii") as f:
        return f.read().strip() or None


def asked_exactly(fixture, target):
    with fixture.lock:
        return sum(1 for r in fixture.requests if r == target)


def mini_play(session, fixture):
    """Each site's page plays its player; an unknown page opens the tutorial once,
    then the warning box; the caption shows the count; the window stays on top."""
    session.prepare()
    fixture.pages[e2e.NOTICE_PATH] = fixture.pages["/notice_current.html"]
    report = os.path.join(session.artifacts, "regex-engine.txt")
    if os.path.exists(report):
        os.remove(report)
    rules = user_rules_file(session)
    os.makedirs(os.path.dirname(rules), exist_ok=True)
    with open(rules, "w", encoding="utf-8") as f:
        f.write(USER_RULES.replace("@HOST@", fixture.host))
    program = session.start(fixture, "http://%s/" % fixture.host)
    session.wait_for("the usage caption", lambda: session.visible(USAGE_CAPTION))
    if session.args.engine:
        used = engine_used(session)
        check(used == session.args.engine, "the program runs on %r, not %s" % (used, session.args.engine))
        print("regex engine: %s" % used)
    check(session.topmost(), "MainWindow is not always-on-top after start")
    check(fixture.asked_for(e2e.NOTICE_PATH) == 1, "the notice was not read once")
    check(session.window(BOX_TITLE) is None, "a question came for the current version")
    session.shot("play-start")

    for page, player in (("youku.html", YOUKU_PLAYER), ("tudou.html", TUDOU_PLAYER),
                         ("letv.html", LETV_PLAYER)):
        session.play("http://%s/%s" % (fixture.host, page))
        session.wait_for("the player to request %s" % player, lambda: asked_exactly(fixture, player))
        check(fixture.asked_for("/" + page) == 1, "%s was not fetched once" % page)
    session.shot("play-letv")

    # A rule of the user's rules file, with its Referer.
    session.play("http://%s/watch/abc" % fixture.host)
    session.wait_for("the player to request %s" % RULE_PLAYER, lambda: asked_exactly(fixture, RULE_PLAYER))
    with fixture.lock:
        referer = fixture.referers.get(RULE_PLAYER)
    check(referer == "http://%s/embedder/" % fixture.host, "the rule's player was asked with Referer %r" % referer)
    os.remove(rules)

    # A third-site value that is a file: address is no match: the tutorial.
    video_before = fixture.asked_for(e2e.VIDEO_PATH)
    session.play("http://%s/letv_file.html" % fixture.host)
    session.wait_for("the tutorial", lambda: session.visible("图文教程"))
    check(session.window("Plimsar")["visible"] == "0", "MainWindow stayed visible under the tutorial")
    session.shot("play-tutorial")
    session.click("图文教程", hexed("观看视频教程"))
    main = session.wait_for("MainWindow to come back", lambda: session.visible("Plimsar"))
    check(child(main, cls="Edit")["shown"] == "0", "the search bar is still shown after the video tutorial")
    session.wait_for("the player to request the tutorial video again",
                     lambda: fixture.asked_for(e2e.VIDEO_PATH) > video_before)
    check(session.window("图文教程") is None, "the tutorial is still there")
    check(session.settings().get("图文教程") == "关", "TutorialFlag is not 关: %r" % session.settings())
    session.shot("play-after-tutorial")

    session.key("F11")
    session.wait_for("F11 to show the search bar",
                     lambda: child(session.window("Plimsar"), cls="Edit")["shown"] == "1")
    session.play("http://%s/other_site.html" % fixture.host)
    box = session.wait_for("the warning box", lambda: session.visible(BOX_TITLE))
    check(child(box, text=WARNING_TEXT) is not None, "the warning box lacks its text: %r" % box)
    check(not session.topmost(), "MainWindow is on top while the warning box is open")
    check(session.window("图文教程") is None, "the tutorial came a second time")
    session.shot("play-warning")
    session.typed_keys("Return")
    session.wait_for("the warning box to close", lambda: session.window(BOX_TITLE) is None)
    session.wait_for("always-on-top to come back", session.topmost)

    session.click("Plimsar", "Edit")
    session.typed_keys("alt+F4")
    check(ended(program, "closing MainWindow") == 0, "closing ended with a code other than 0")


def update_declined(session, fixture):
    """A notice naming another version asks; No leaves the program running."""
    session.prepare()
    fixture.pages[e2e.NOTICE_PATH] = fixture.pages["/notice.html"]
    notices_before = fixture.asked_for(e2e.NOTICE_PATH)
    program = session.start(fixture, "http://%s/" % fixture.host)
    box = session.wait_for("the update question", lambda: session.visible(BOX_TITLE))
    check(child(box, text=QUESTION_TEXT) is not None, "the question lacks its text: %r" % box)
    session.shot("update-question")
    session.click(BOX_TITLE, "#%d" % IDNO)
    session.wait_for("the usage caption", lambda: session.visible(USAGE_CAPTION))
    session.wait_for("always-on-top", session.topmost)
    check(program.poll() is None, "the program ended after No")
    check(session.visible(USAGE_CAPTION) is not None, "MainWindow went away after No")
    check(fixture.asked_for(e2e.NOTICE_PATH) == notices_before + 1, "the notice was read again after No")
    check(fixture.asked_for("/download/Plimsar-4120.zip") == 0, "the download was opened after No")
    session.shot("update-declined")
    session.click("Plimsar", "Edit")
    session.typed_keys("alt+F4")
    check(ended(program, "closing MainWindow") == 0, "closing ended with a code other than 0")


def desktop_pixel(session, x, y):
    """The colour of the Wine desktop's pixel (x, y) in a screenshot taken now."""
    desktop = session.wait_for("the Wine desktop window", session.desktop)
    raw = subprocess.run(["import", "-window", desktop, "-crop", "1x1+%d+%d" % (x, y), "+repage",
                          "-depth", "8", "rgb:-"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         check=True).stdout
    return tuple(raw[:3])


def button_face(pixel):
    return all(abs(a - b) <= 24 for a, b in zip(pixel, BUTTON_FACE))


def never_frozen(session, fixture):
    """A fetch the server answers after 20 s leaves the window answering: F11
    acts within a second; Esc abandons the fetch (no tutorial when its page
    arrives) and the next address plays at once."""
    session.prepare()
    fixture.pages[e2e.NOTICE_PATH] = fixture.pages["/notice_current.html"]
    program = session.start(fixture, "http://%s/" % fixture.host)
    session.wait_for("the usage caption", lambda: session.visible(USAGE_CAPTION))
    button = session.wait_for("the mini-play button", lambda: session.probe_says("point", hexed("Plimsar"),
                                                                                  hexed(PLAY_BUTTON)))
    x, y = (int(v) for v in button.split())
    x -= 34  # the face beside the caption, 6 pixels inside the left edge
    check(button_face(desktop_pixel(session, x, y)), "the mini-play button's face is not where the probe says")

    slow = "/slow/%d/other_site.html" % SLOW_SECONDS
    session.play("http://%s%s" % (fixture.host, slow))
    session.wait_for("the slow page to be asked for", lambda: asked_exactly(fixture, slow))
    pressed = time.monotonic()
    session.typed_keys("F11")
    took = None
    for _ in range(40):
        started = time.monotonic()
        if not button_face(desktop_pixel(session, x, y)):
            took = started - pressed
            break
    check(took is not None, "F11 never hid the search bar during the fetch")
    check(not fixture.was_answered(slow), "the slow page was answered before F11 acted")
    check(took <= ANSWER_BOUND, "F11 acted %.2f s after the press during the fetch" % took)
    session.shot("frozen-f11")
    session.typed_keys("F11")
    session.wait_for("F11 to show the search bar again", lambda: button_face(desktop_pixel(session, x, y)))

    session.click("Plimsar", "Edit")
    session.typed_keys("Escape")
    check(session.visible("Plimsar") is not None, "Esc closed MainWindow")
    before = asked_exactly(fixture, YOUKU_PLAYER)
    session.play("http://%s/youku.html" % fixture.host)
    session.wait_for("the player to request the first site's player after Esc",
                     lambda: asked_exactly(fixture, YOUKU_PLAYER) > before)
    check(not fixture.was_answered(slow), "the next address waited for the abandoned fetch")

    session.wait_for("the slow page's answer", lambda: fixture.was_answered(slow), attempts=4 * SLOW_SECONDS + 40)
    time.sleep(1.5)  # what would follow the abandoned fetch has had its time
    check(session.window("图文教程") is None, "the abandoned fetch opened the tutorial")
    check(session.window(BOX_TITLE) is None, "the abandoned fetch showed a box")
    check(session.visible("Plimsar") is not None, "MainWindow went away")
    check(session.settings().get("图文教程") != "关", "the tutorial ran: %r" % session.settings())
    session.shot("frozen-after")
    session.click("Plimsar", "Edit")
    session.typed_keys("alt+F4")
    check(ended(program, "closing MainWindow") == 0, "closing ended with a code other than 0")


def main():
    parser = wine_driver_arguments()
    parser.add_argument("--engine", help="the regex engine the program must report")
    parser.add_argument("--without-vbscript", action="store_true",
                        help="run with vbscript.dll disabled; only mini play")
    parser.add_argument("--select-engine", help="the regex engine the test build is told to use; only mini play")
    args = parser.parse_args()
    e2e.args = args
    os.makedirs(args.artifacts, exist_ok=True)
    os.environ["PLIMSAR_REPORT_REGEX_ENGINE"] = e2e.Session.windows_path(
        os.path.join(args.artifacts, "regex-engine.txt"))
    scenarios = (mini_play, update_declined, never_frozen)
    if args.select_engine:
        os.environ["PLIMSAR_REGEX_ENGINE"] = args.select_engine
        scenarios = (mini_play,)
    if args.without_vbscript:
        overrides = os.environ.get("WINEDLLOVERRIDES", "mscoree=d;mshtml=d;winemenubuilder.exe=d")
        os.environ["WINEDLLOVERRIDES"] = overrides + ";vbscript=d"
        scenarios = (mini_play,)
    if display_missing("play_e2e"):
        return 1
    session = PlaySession(args)
    fixture = e2e.Fixture(args.pages)
    serve_pages(fixture, args.pages)
    return e2e.run_scenarios(session, fixture, scenarios)


if __name__ == "__main__":
    sys.exit(main())
