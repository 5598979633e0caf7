#!/usr/bin/env python3
"""End to end: addresses from outside the address box of the Windows program
(plimsar_test.exe) under Wine on an X display.

Builds on play_e2e.py (fixture server with the sample pages and players, Wine
session, window dumps through window_probe.exe):
- --version and --help answer into a file their standard output is
  redirected to, and a wrong option answers on standard error, with their exit
  codes, before any window;
- an address on the command line plays once the program has started (the
  player browser asks the fixture server for its player);
- a second start hands its address over through WM_COPYDATA and ends with 0:
  one MainWindow, which plays the handed address;
- a link dragged as text from another program of the X display (drag_source,
  a GTK window, through Wine's XDND support) and dropped with XTEST pointer
  input on the player and on the address box plays. Wine 8 turns a dragged
  text/uri-list only into a file list (CF_HDROP), and a web address into none,
  so the link is dragged as text alone.
"""

import os
import subprocess
import sys
import time

import shell_e2e as e2e
from e2e_support import display_missing, drag_link, wine_driver_arguments
from play_e2e import TUDOU_PLAYER, USAGE_CAPTION, YOUKU_PLAYER, PlaySession, asked_exactly, serve_pages
from shell_e2e import check, child


def questions(session, fixture):
    cases = (
        (["--version"], 0, "plimsar 4119\n", ""),
        (["--help"], 0, "Usage: plimsar [ADDRESS]\n", ""),
        (["--bogus"], 2, "", "plimsar: unknown option --bogus\n"),
    )
    out_path = os.path.join(session.artifacts, "answer-stdout.txt")
    err_path = os.path.join(session.artifacts, "answer-stderr.txt")
    for arguments, code, out, err in cases:
        with open(out_path, "wb") as stdout, open(err_path, "wb") as stderr:
            done = subprocess.run(["bash", session.args.wine_run, os.path.basename(session.args.program)] + arguments,
                                  cwd=session.folder, stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                                  timeout=120)
        with open(out_path, "rb") as f:
            printed = f.read().decode("utf-8", "replace")
        with open(err_path, "rb") as f:
            # Wine may add lines of its own on standard error.
            complained = f.read().decode("utf-8", "replace")
        what = " ".join(arguments)
        check(done.returncode == code, "%s ended with %d" % (what, done.returncode))
        check(printed.startswith(out) and (out or not printed), "%s printed %r" % (what, printed))
        check(err in complained, "%s printed %r on standard error" % (what, complained))
    check(session.window("Plimsar") is None, "a question made a window")


def main_windows(session):
    return [w for w in session.dump() if w["title"].startswith("Plimsar") and w["visible"] == "1"]


def argument_and_second_start(session, fixture):
    session.prepare()
    fixture.pages[e2e.NOTICE_PATH] = fixture.pages["/notice_current.html"]
    probe = "http://%s/" % fixture.host
    program = session.start(fixture, probe, ["http://%s/youku.html" % fixture.host])
    session.wait_for("the usage caption", lambda: session.visible(USAGE_CAPTION))
    session.wait_for("the argument's player to be asked for", lambda: asked_exactly(fixture, YOUKU_PLAYER))
    check(fixture.asked_for("/youku.html") == 1, "the argument's page was not fetched once")

    later = subprocess.run(["bash", session.args.wine_run, os.path.basename(session.args.program),
                            "http://%s/tudou.html" % fixture.host], cwd=session.folder,
                           env=session.environment(fixture, probe), stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    check(later.returncode == 0, "the second start ended with %d" % later.returncode)
    session.wait_for("the handed address's player to be asked for", lambda: asked_exactly(fixture, TUDOU_PLAYER))
    check(fixture.asked_for("/tudou.html") == 1, "the handed page was not fetched once")
    windows = main_windows(session)
    check(len(windows) == 1, "%d MainWindows after the second start" % len(windows))
    check(program.poll() is None, "the first program ended")
    session.shot("outside-second-start")
    session.typed_keys("alt+F4")
    check(e2e.ended(program, "Alt+F4") == 0, "the program ended with a code other than 0")


def text_drop(session, fixture):
    # The session is prepared by the scenario before.
    program = session.start(fixture, "http://%s/" % fixture.host)
    main = session.wait_for("the usage caption", lambda: session.visible(USAGE_CAPTION))
    left, top, width, height = main["rect"]
    box = child(main, cls="Edit")
    bx, by = box["screen"]
    targets = (("the player", (left + width // 2, top + height - 80), "tudou.html", TUDOU_PLAYER),
               ("the address box", (bx + 100, by + box["rect"][3] // 2), "youku.html", YOUKU_PLAYER))
    for where, point, page, player in targets:
        pages, players = fixture.asked_for("/" + page), asked_exactly(fixture, player)
        # The drag source's window: 160 x 80 at the screen's corner (no window manager).
        taken = drag_link(session.args.drag_source, "http://%s/%s" % (fixture.host, page), point,
                          lambda: (time.sleep(0.5), (80, 40))[1], text_only=True)
        check(taken, "the drop on %s was refused" % where)
        session.wait_for("the player dropped on %s to be asked for" % where,
                         lambda: asked_exactly(fixture, player) > players)
        check(fixture.asked_for("/" + page) == pages + 1, "the page dropped on %s was not fetched once" % where)
    session.shot("outside-drop")
    subprocess.run(["xdotool", "mousemove", str(left + width // 2), str(top + 10), "click", "1"], check=True)
    session.typed_keys("alt+F4")
    check(e2e.ended(program, "Alt+F4") == 0, "the program ended with a code other than 0")


def main():
    parser = wine_driver_arguments()
    parser.add_argument("--drag-source", required=True)
    args = parser.parse_args()
    e2e.args = args
    os.makedirs(args.artifacts, exist_ok=True)
    if display_missing("outside_wine_e2e"):
        return 1
    session = PlaySession(args)
    fixture = e2e.Fixture(args.pages)
    serve_pages(fixture, args.pages)
    return e2e.run_scenarios(session, fixture, (questions, argument_and_second_start, text_drop))


if __name__ == "__main__":
    sys.exit(main())
