#!/usr/bin/env python3
"""End to end: addresses that reach the native program (plimsar_test) from
outside its address box, on an X display with openbox and a D-Bus session bus
of the test's own (run under dbus-run-session).

- --help, --version and a wrong option answer on the standard streams with
  their exit codes, without a display;
- an address on the command line plays once the program has started (the demo
  server sees the engine ask for its player, and the player is drawn);
- a second start hands its address over and ends with 0: one MainWindow, which
  plays it and comes to the front over another program; a second start without
  an address only brings it to the front;
- a link dragged from another program (drag_source, a GTK window) and dropped
  with XTEST pointer input on the address box and on the player plays.

The scenarios share native_e2e.py's runs, windows and screenshots.
"""

import argparse
import os
import re
import subprocess
import sys
import time

from native_e2e import (CAPTION, ENGINE, active_window, check, click, find_window, run as tool_output,
                        run_scenarios, wait_for, window_manager_running)
from demo_server import SITES  # noqa: E402  (native_e2e put tests/demo on the path)
from e2e_support import display_missing, drag_link

MAIN_TITLE = "^" + re.escape(CAPTION) + "$"


def main_windows():
    """How many windows titled as MainWindow the window manager shows."""
    return sum(1 for line in tool_output("wmctrl", "-l").splitlines()
               if len(line.split(None, 3)) == 4 and re.search(MAIN_TITLE, line.split(None, 3)[3]))


def questions(s):
    """--help, --version and a wrong option, with no display at all."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    cases = (
        (["--version"], 0, "plimsar 4119\n", ""),
        (["--help"], 0, "Usage: plimsar [ADDRESS]\n", ""),
        (["-h", "http://ignored/"], 0, "Usage: plimsar [ADDRESS]\n", ""),
        (["--bogus"], 2, "", "plimsar: unknown option --bogus\n"),
        (["http://a/", "http://b/"], 2, "", "plimsar: one address at most, not also http://b/\n"),
    )
    for arguments, code, out, err in cases:
        done = subprocess.run([s.args.program] + arguments, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=30)
        what = " ".join(arguments)
        check(done.returncode == code, "%s ended with %d" % (what, done.returncode))
        stdout, stderr = done.stdout.decode(), done.stderr.decode()
        check(stdout.startswith(out) and (out or not stdout), "%s printed %r" % (what, stdout))
        check(stderr.startswith(err) and (err or not stderr), "%s printed %r on standard error" % (what, stderr))
    help_text = subprocess.run([s.args.program, "--help"], env=env, capture_output=True, timeout=30).stdout
    check(b"--version" in help_text, "--help does not name --version")


def played(s, main, site, before):
    """Waits for the engine to ask for `site`'s player (more than `before`
    times) and for MainWindow to draw it."""
    page, name, player_path, colour = site
    wait_for("the engine to ask for the %s player" % name, lambda: s.server.asked(player_path, ENGINE) > before)
    s.screen.wait_colour("the %s player drawn" % name, main, s.player_point(main), colour)


def take_focus_elsewhere(s, other):
    i = other.info()
    click(i["x"] + i["w"] // 2, i["y"] + 12)
    wait_for("the other program to take the focus", lambda: active_window() == int(other.wid, 16))


def address_and_second_start(s):
    first, second = SITES[0], SITES[1]
    program = s.start("outside", arguments=[s.server.url("/" + first[0])])
    main = s.main_window(MAIN_TITLE)
    played(s, main, first, 0)
    check(s.server.asked("/" + first[0]) == 1, "the argument's page was fetched %d times"
          % s.server.asked("/" + first[0]))
    s.screen.shot("outside-argument")

    other = s.other_window()
    for arguments, site in (([s.server.url("/" + second[0])], second), ([], None)):
        take_focus_elsewhere(s, other)
        before = s.server.asked(site[2], ENGINE) if site else 0
        pages = len(s.server.requests)
        later = subprocess.run([s.args.program] + arguments, env=program.env, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=30)
        what = "a second start with %r" % arguments
        check(later.returncode == 0, "%s ended with %d: %r" % (what, later.returncode, later.stderr))
        wait_for("MainWindow to come to the front after " + what, lambda: active_window() == int(main.wid, 16))
        if site:
            played(s, main, site, before)
        else:
            time.sleep(1)
            check(len(s.server.requests) == pages, "%s made the program fetch %r" % (what, s.server.requests[pages:]))
        check(main_windows() == 1, "%d MainWindows after %s" % (main_windows(), what))
        check(program.process.poll() is None, "the first program ended after " + what)
    s.screen.shot("outside-second-start")
    subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
    check(program.ended("the close box") == 0, "the close box ended with a code other than 0")


def drop(s):
    program = s.start("drop")
    main = s.main_window(MAIN_TITLE)
    s.screen.wait_colour("the tutorial video drawn", main, s.player_point(main), "#2e7d32")
    # Onto the address box (which would take dropped text itself) and onto the
    # player (whose engine would open a dropped link itself).
    targets = (("the address box", (300, 22), SITES[1]), ("the player", s.player_point(main), SITES[2]))
    for where, point, site in targets:
        before = s.server.asked(site[2], ENGINE)

        def source_point():
            window = wait_for("the drag source's window", lambda: find_window("^drag source$"))
            i = window.info()
            return i["x"] + i["w"] // 2, i["y"] + i["h"] // 2

        taken = drag_link(s.args.drag_source, s.server.url("/" + site[0]), main.at(*point), source_point)
        check(taken, "the drop on %s was refused" % where)
        played(s, main, site, before)
        check(s.server.asked("/" + site[0]) >= 1, "the dropped page was not fetched")
    s.screen.shot("outside-drop")
    subprocess.run(["wmctrl", "-i", "-c", main.wid], check=True)
    check(program.ended("the close box") == 0, "the close box ended with a code other than 0")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--drag-source", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    for name in ("program", "drag_source", "pages", "artifacts"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    os.makedirs(args.artifacts, exist_ok=True)
    if display_missing("outside_e2e"):
        return 1
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("outside_e2e: no session bus; run it under dbus-run-session")
        return 1
    if not window_manager_running():
        print("outside_e2e: no window manager on %s; scripts/test.sh starts openbox" % os.environ["DISPLAY"])
        return 1
    return run_scenarios(args, (questions, address_and_second_start, drop))


if __name__ == "__main__":
    sys.exit(main())
