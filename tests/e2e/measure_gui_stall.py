#!/usr/bin/env python3
"""Measures how long the GUI thread of the native program (plimsar_test, GTK 3 +
WebKitGTK) and, when given, of the Windows program under Wine goes without
handling its messages during a mini play, against the offline demo's server. A
measurement, not a test; use release builds:

  DISPLAY=:N python3 tests/e2e/measure_gui_stall.py [--program <release build>/app/plimsar_test] \\
      [--wine-program <win build>/app/plimsar_test.exe --wine-run scripts/wine-run.sh]

The display needs a window manager (openbox). The test build's heartbeat
(app/gui_heartbeat.h, switched on by PLIMSAR_REPORT_GUI_STALLS) posts a beat to
the GUI thread every 10 ms and writes down every beat that waited 5 ms or more;
a wait is a stretch in which the GUI thread handled no message. Two plays, each
from the Enter in the address box to its visible outcome:
- slow server: the first site's page answered after 20 s; outcome: the player's
  request reaching the server;
- hostile page: 3 MB on one line, `value="0;` over and over (every one a start
  of the third rule's lazy group, none of them ending it); outcome: the
  tutorial (or the warning box); under Wine with VBScript.RegExp the rules take
  minutes over it, so the waits of its first 60 s are reported.
For each: the longest wait that ended before the outcome showed, and the
longest over the whole span with the outcome's own GUI work (the player's
navigation, the tutorial window's creation).
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

import native_e2e as e2e
from demo_server import DemoServer, SITES
from e2e_support import hostile_value_page

SLOW_SECONDS = 20
HOSTILE_PATH = "/hostile-values.html"
# How long the hostile page's outcome is waited for: VBScript.RegExp under Wine
# takes minutes over it (the GUI thread's waits meanwhile are what counts).
HOSTILE_LIMIT = 60
CAPTION = "^" + re.escape(e2e.CAPTION) + "$"


def stalls(report_path):
    """(ended at, in s since the epoch; wait, in ms) of every wait written down."""
    found = []
    if os.path.exists(report_path):
        with open(report_path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2:
                    found.append((int(parts[0]) / 1000.0, int(parts[1])))
    return found


def play_and_measure(main, server, report_path, address, outcome, what, report, limit):
    """Plays `address` in `main`, waits for `outcome`, and reports the waits of
    the GUI thread from the Enter on."""
    e2e.click(*main.at(300, 22))
    e2e.xdotool("key", "ctrl+a")
    e2e.xdotool("type", "--delay", 15, address)
    time.sleep(0.5)
    pressed = time.time()
    e2e.xdotool("key", "Return")
    # Without an outcome by the limit the page work still runs: its waits so
    # far count.
    arrived = False
    while not arrived and time.time() - pressed < limit:
        arrived = bool(outcome())
        time.sleep(0.05)
    seen = time.time()
    time.sleep(1.0)  # the outcome's own work ends and is written down
    waits = [(at, ms) for at, ms in stalls(report_path) if at >= pressed]
    before = [ms for at, ms in waits if at < seen - 0.1]
    longest = max((ms for _, ms in waits), default=0)
    report("  %s: %s %.1f s; longest GUI-thread wait before it %d ms, with it %d ms; "
           "waits of 50 ms or more at (s after Enter: ms): %s"
           % (what, "outcome after" if arrived else "no outcome yet after", seen - pressed, max(before, default=0),
              longest, ", ".join("%.2f: %d" % (at - pressed, ms) for at, ms in waits if ms >= 50) or "none"))
    return arrived


def measure(name, start, server, report, report_path):
    player = SITES[0][2]
    process = start()
    try:
        main = e2e.wait_for("the caption", lambda: e2e.find_window(CAPTION), attempts=1200, pause=0.1)
        report("%s:" % name)
        before = server.asked(player)
        play_and_measure(main, server, report_path, server.url("/slow/%d/%s" % (SLOW_SECONDS, SITES[0][0])),
                         lambda: server.asked(player) > before, "slow server (%d s)" % SLOW_SECONDS, report,
                         SLOW_SECONDS + 60)
        play_and_measure(main, server, report_path, server.url(HOSTILE_PATH),
                         lambda: e2e.find_window("^" + e2e.TUTORIAL_TITLE + "$") or e2e.find_window(
                             "^" + e2e.BOX_TITLE), "hostile 3 MB one-line page", report, HOSTILE_LIMIT)
        # The tutorial (or the box), then MainWindow, by their close boxes.
        for title in ("^" + e2e.TUTORIAL_TITLE + "$", "^" + e2e.BOX_TITLE):
            window = e2e.find_window(title)
            if window:
                subprocess.run(["wmctrl", "-i", "-c", window.wid])
        main = e2e.wait_for("MainWindow", lambda: e2e.find_window(CAPTION), attempts=200, pause=0.1)
        subprocess.run(["wmctrl", "-i", "-c", main.wid])
        process.wait(timeout=30)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program")
    parser.add_argument("--wine-program")
    parser.add_argument("--wine-run")
    args = parser.parse_args()
    for name in ("program", "wine_program", "wine_run"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    if not e2e.window_manager_running():
        print("measure_gui_stall: needs a window manager on $DISPLAY (openbox)")
        return 1
    server = DemoServer()
    server.pages[HOSTILE_PATH] = (hostile_value_page(), "text/html; charset=utf-8", "hostile page")
    home = tempfile.mkdtemp(prefix="plimsar-stall-")
    report_path = os.path.join(home, "stalls.txt")

    def report(line):
        print(line, flush=True)

    def native():
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_DATA_HOME=os.path.join(home, "data"),
                   PLIMSAR_FIXTURE_ORIGIN=server.host, PLIMSAR_PROBE_URL=server.url("/"),
                   PLIMSAR_REPORT_GUI_STALLS=report_path)
        return subprocess.Popen([args.program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wine():
        folder = os.path.dirname(args.wine_program)
        exe = os.path.basename(args.wine_program)
        prefix = os.environ.get("WINEPREFIX") or os.path.join(os.path.dirname(folder), "wineprefix")
        env = dict(os.environ, WINEPREFIX=prefix, PLIMSAR_FIXTURE_ORIGIN=server.host,
                   PLIMSAR_PROBE_URL=server.url("/"),
                   PLIMSAR_REPORT_GUI_STALLS="Z:" + report_path.replace("/", "\\"))
        # The program's windows are the window manager's, not in a Wine virtual
        # desktop that an end-to-end run may have set for it in this prefix.
        subprocess.run(["bash", args.wine_run, "reg", "delete", "HKCU\\Software\\Wine\\AppDefaults\\" + exe, "/f"],
                       cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return subprocess.Popen(["bash", args.wine_run, exe], cwd=folder, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    try:
        if args.program:
            measure("native", native, server, report, report_path)
        if args.wine_program:
            measure("wine", wine, server, report, report_path)
    finally:
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
