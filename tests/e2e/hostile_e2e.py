#!/usr/bin/env python3
"""End to end: the Windows program against hostile servers, under Wine.

Mini play is pointed at addresses of hostile_server.py that drip a byte every
0.5 s, redirect to themselves, never answer, drip their header lines, or
declare a huge length and stream it at full speed, with the request deadline
of the test build shortened (PLIMSAR_REQUEST_DEADLINE_MS). Each time the
program must give up, treat the page as unrecognised (the tutorial first, then
the warning box) and answer again: the hotkeys work and it closes normally.
Then a 3 MB page on one line, full of the starts of a site rule (`value="`),
must be answered (no rule matches: the warning box) within a few seconds of
its request: the site rules run on PCRE2, whose work is bounded (on
VBScript.RegExp this page takes more than ten minutes).
Builds on shell_e2e.py and play_e2e.py.
"""

import os
import sys
import time

import hostile_server
import play_e2e
import shell_e2e as e2e
from e2e_support import display_missing, wine_driver_arguments
from shell_e2e import check, child, ended

DEADLINE_MS = 5000
MAX_REDIRECTS = 20
# The one-line page, and how long its answer may take after its request: a
# guard well above the second it takes, far below the component's minutes.
ONE_LINE_PATH = "/one_line.html"
ONE_LINE_PAGE = b"<html><body>" + b'value="' * (3 * 1024 * 1024 // 7) + b"</body></html>"
ONE_LINE_GUARD_SECONDS = 6


def hostile_pages(session, fixture, hostile):
    """The drip opens the tutorial; the loop and the silent server the warning box."""
    session.prepare()
    fixture.pages[e2e.NOTICE_PATH] = fixture.pages["/notice_current.html"]
    program = session.start(fixture, "http://%s/" % fixture.host)
    session.wait_for("the usage caption", lambda: session.visible(play_e2e.USAGE_CAPTION))

    session.play(hostile.url("/drip"))
    session.wait_for("the tutorial after the drip", lambda: session.visible("图文教程"))
    check(hostile.asked_for("/drip") == 1, "the drip was not asked for once")
    session.shot("hostile-drip")
    session.click("图文教程", play_e2e.hexed("我 知 道 了"))
    session.wait_for("MainWindow to come back", lambda: session.visible("Plimsar"))

    for path in ("/loop", "/silent", "/headerdrip", "/flood"):
        session.play(hostile.url(path))
        box = session.wait_for("the warning box after %s" % path, lambda: session.visible(play_e2e.BOX_TITLE))
        check(child(box, text=play_e2e.WARNING_TEXT) is not None, "the warning box lacks its text: %r" % box)
        session.shot("hostile-" + path[1:])
        session.typed_keys("Return")
        session.wait_for("the warning box to close", lambda: session.window(play_e2e.BOX_TITLE) is None)
    check(hostile.asked_for("/loop") == MAX_REDIRECTS + 1,
          "the redirect loop was asked for %d times" % hostile.asked_for("/loop"))
    for path in ("/silent", "/headerdrip", "/flood"):
        check(hostile.asked_for(path) == 1, "%s was not asked for once" % path)

    fixture.pages[ONE_LINE_PATH] = (ONE_LINE_PAGE, "text/html; charset=utf-8")
    session.play("http://%s%s" % (fixture.host, ONE_LINE_PATH))
    box = session.wait_for("the warning box after the one-line page", lambda: session.visible(play_e2e.BOX_TITLE))
    answered = time.monotonic()
    asked = fixture.last_asked(ONE_LINE_PATH)
    check(asked is not None, "the one-line page was not asked for")
    check(child(box, text=play_e2e.WARNING_TEXT) is not None, "the warning box lacks its text: %r" % box)
    print("one-line page: answered %.2f s after its request (probe polling included)" % (answered - asked))
    check(answered - asked < ONE_LINE_GUARD_SECONDS,
          "the one-line page took %.1f s to answer" % (answered - asked))
    session.typed_keys("Return")
    session.wait_for("the warning box to close", lambda: session.window(play_e2e.BOX_TITLE) is None)

    # The window answers: F11 hides the search bar, and it closes as usual.
    session.key("F11")
    session.wait_for("F11 to hide the search bar",
                     lambda: child(session.window("Plimsar"), cls="Edit")["shown"] == "0")
    session.key("F11")
    session.wait_for("F11 to show the search bar again",
                     lambda: child(session.window("Plimsar"), cls="Edit")["shown"] == "1")
    check(program.poll() is None, "the program ended")
    session.click("Plimsar", "Edit")
    session.typed_keys("alt+F4")
    check(ended(program, "closing MainWindow") == 0, "closing ended with a code other than 0")


def main():
    args = wine_driver_arguments().parse_args()
    args.engine = None
    e2e.args = args
    if display_missing("hostile_e2e"):
        return 1
    os.environ["PLIMSAR_REQUEST_DEADLINE_MS"] = str(DEADLINE_MS)
    session = play_e2e.PlaySession(args)
    fixture = e2e.Fixture(args.pages)
    play_e2e.serve_pages(fixture, args.pages)
    hostile = hostile_server.HostileServer()
    try:
        return e2e.run_scenarios(session, fixture, (lambda s, f: hostile_pages(s, f, hostile),))
    finally:
        hostile.stop()


if __name__ == "__main__":
    sys.exit(main())
