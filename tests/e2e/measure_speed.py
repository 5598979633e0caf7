#!/usr/bin/env python3
"""Measures the native program (plimsar_test, GTK 3 + WebKitGTK) and, when
given, the Windows program under Wine, against the offline demo's server. A
measurement, not a test; use release builds:

  DISPLAY=:N python3 tests/e2e/measure_speed.py --program <release build>/app/plimsar_test \\
      [--wine-program <win build>/app/plimsar_test.exe --wine-run scripts/wine-run.sh] [--runs 5]

The display needs a window manager (openbox). Figures:
- start to a usable window showing the count: from starting the process to the
  window manager showing a window titled with the usage caption;
- Enter to the player's request: from pressing Enter (XTEST) in the address box
  to the player address of a 300 KB page reaching the server (native only;
  tests/e2e/play_latency.py measures it under Wine);
- peak memory: the process tree's resident memory, sampled every 50 ms while the
  program starts, shows the count and plays the three sites and the big page.
  For the native program the tree holds WebKit's web and network processes; for
  Wine it holds the program's process and the Wine processes started for it
  (wineserver, services, explorer...) when they are new in this run.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import native_e2e as e2e  # noqa: E402
from demo_server import DemoServer, SITES  # noqa: E402

CAPTION = e2e.CAPTION
BLOCK = ("<div class=\"news\"><h3><a href=\"/n/1.html\">西湖景区春季游客量创新高 杭州交通部门发布出行提示</a></h3>\n"
         "<p>记者从杭州市旅游委员会获悉，今年春季西湖景区接待游客人数同比增长，请市民游客合理安排出行时间。</p>\n"
         "<input type=\"submit\" value=\"搜索\" /></div>\n")


def big_page(host, sid):
    data = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>大页面</title></head><body>\n").encode()
    block = BLOCK.encode()
    while len(data) < 300 * 1024:
        data += block
    return data + ("<param name=\"movie\" value=\"http://%s/player.php/sid/%s/v.swf\" ></param>\n"
                   "</body></html>\n" % (host, sid)).encode()


def processes():
    """{pid: (parent pid, command line)} of every process."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                parent = int(f.read().rpartition(")")[2].split()[1])
            with open("/proc/%s/cmdline" % name, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
            table[int(name)] = (parent, command)
        except OSError:
            pass
    return table


def status_kb(pid, field):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def pss_kb(pid):
    """The proportional set size: shared pages divided among their users."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class MemorySampler:
    """Samples the summed VmRSS of a root process and its descendants, plus
    (for Wine) processes whose command line names one of `also` and that were
    not running when sampling began."""

    def __init__(self, root, also=(), prefix=None):
        self.root = root
        self.also = also
        self.prefix = prefix
        self.before = set(processes()) - {root}
        self.peak = 0
        self.peak_pss = 0
        self.peaks = {}  # pid -> (highest VmHWM seen, command)
        self.running = True
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def tree(self):
        table = processes()
        members = {self.root}
        changed = True
        while changed:
            changed = False
            for pid, (parent, command) in table.items():
                if pid in members:
                    continue
                if parent in members or (pid not in self.before and any(a in command for a in self.also)
                                         and self.in_prefix(pid)):
                    members.add(pid)
                    changed = True
        return {pid: table[pid][1] for pid in members if pid in table}

    def in_prefix(self, pid):
        """Whether the process runs in our Wine prefix (other Wine programs
        of the machine do not count)."""
        try:
            with open("/proc/%d/environ" % pid, "rb") as f:
                return ("WINEPREFIX=" + self.prefix).encode() in f.read().split(b"\0")
        except OSError:
            return False

    def loop(self):
        while self.running:
            total = pss = 0
            for pid, command in self.tree().items():
                total += status_kb(pid, "VmRSS")
                pss += pss_kb(pid)
                hwm = status_kb(pid, "VmHWM")
                if hwm >= self.peaks.get(pid, (0, ""))[0]:
                    self.peaks[pid] = (hwm, command)
            self.peak = max(self.peak, total)
            self.peak_pss = max(self.peak_pss, pss)
            time.sleep(0.05)

    def stop(self):
        self.running = False
        self.thread.join()


def caption_shown():
    return e2e.find_window("^" + CAPTION + "$")


def play_every_site(main, server):
    """Plays each site's page in `main` and waits for the request of its player."""
    session = e2e.Session.__new__(e2e.Session)
    for page, site, player, _ in SITES:
        before = server.asked(player)
        session.play(main, server.url("/" + page))
        e2e.wait_for(site, lambda: server.asked(player) > before, attempts=400, pause=0.02)


def close_after_sampling(main, process, sampler):
    """Samples the settled program a second longer, then closes its window and
    waits for it to end."""
    time.sleep(1)
    sampler.stop()
    subprocess.run(["wmctrl", "-i", "-c", main.wid])
    process.wait(timeout=30)


def runs_and_median(values):
    """The figures of each run, in ms, and their median."""
    return "%s (median %.0f)" % (" ".join("%.0f" % v for v in values), statistics.median(values))


def native(args, server, report):
    starts, latencies, peaks = [], [], []
    for run in range(args.runs):
        home = tempfile.mkdtemp(prefix="plimsar-measure-")
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_DATA_HOME=os.path.join(home, "data"),
                   PLIMSAR_FIXTURE_ORIGIN=server.host, PLIMSAR_PROBE_URL=server.url("/"))
        start = time.monotonic()
        process = subprocess.Popen([args.program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sampler = MemorySampler(process.pid)
        main = e2e.wait_for("the caption", caption_shown, attempts=3000, pause=0.005)
        starts.append((time.monotonic() - start) * 1000)
        play_every_site(main, server)
        sid = "XBig%d" % run
        target = "/player.php/sid/%s/v.swf" % sid
        server.pages["/big%d.html" % run] = (big_page(server.host, sid), "text/html; charset=utf-8", "page")
        e2e.click(*main.at(300, 22))
        e2e.xdotool("key", "ctrl+a")
        e2e.xdotool("type", "--delay", 15, server.url("/big%d.html" % run))
        time.sleep(0.3)
        pressed = time.monotonic()
        e2e.xdotool("key", "Return")
        e2e.wait_for(target, lambda: target in server.arrivals, attempts=4000, pause=0.002)
        latencies.append((server.arrivals[target] - pressed) * 1000)
        close_after_sampling(main, process, sampler)
        peaks.append(sampler)
    report("native: start to the count in the caption, ms: " + runs_and_median(starts))
    report("native: Enter to the player's request, 300 KB page, ms: " + runs_and_median(latencies))
    last = peaks[-1]
    report("native: peak resident memory of the process tree: %.1f MB summed RSS, %.1f MB summed PSS "
           "(RSS runs: %s MB)" % (last.peak / 1024, last.peak_pss / 1024,
                                  " ".join("%.1f" % (p.peak / 1024) for p in peaks)))
    for pid, (hwm, command) in sorted(last.peaks.items()):
        report("  VmHWM %7.1f MB  %s" % (hwm / 1024, command[:100]))


def wine(args, server, report):
    folder = os.path.dirname(os.path.abspath(args.wine_program))
    exe = os.path.basename(args.wine_program)
    # The prefix of the build tree, named explicitly so that its processes can be told apart.
    prefix = os.environ.get("WINEPREFIX") or os.path.join(os.path.dirname(folder), "wineprefix")
    env = dict(os.environ, WINEPREFIX=prefix, PLIMSAR_FIXTURE_ORIGIN=server.host, PLIMSAR_PROBE_URL=server.url("/"))
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        # Making the prefix is not part of a start.
        subprocess.run(["bash", args.wine_run, "cmd", "/c", "exit"], cwd=folder, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env)
    # The program's windows are the window manager's, not in a Wine virtual
    # desktop that an end-to-end run may have set for it in this prefix.
    subprocess.run(["bash", args.wine_run, "reg", "delete", "HKCU\\Software\\Wine\\AppDefaults\\" + exe, "/f"],
                   cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The first run starts Wine's own processes as a first start of the day would.
    subprocess.run(["wineserver", "-w"], env=env)
    starts, samplers = [], []
    for _ in range(args.runs):
        start = time.monotonic()
        process = subprocess.Popen(["bash", args.wine_run, exe], cwd=folder, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sampler = MemorySampler(process.pid, also=(exe, "wineserver", ".exe"), prefix=prefix)
        main = e2e.wait_for("the caption under Wine", caption_shown, attempts=6000, pause=0.005)
        starts.append((time.monotonic() - start) * 1000)
        play_every_site(main, server)
        close_after_sampling(main, process, sampler)
        samplers.append(sampler)
    report("wine: start to the count in the caption, ms: " + runs_and_median(starts))
    program = max(hwm for sampler in samplers for hwm, command in sampler.peaks.values() if exe in command)
    first = samplers[0]
    report("wine: peak resident memory of the program's process: %.1f MB; with the Wine processes "
           "started for it (first run): %.1f MB summed RSS, %.1f MB summed PSS (RSS runs: %s MB)"
           % (program / 1024, first.peak / 1024, first.peak_pss / 1024,
              " ".join("%.1f" % (s.peak / 1024) for s in samplers)))
    for pid, (hwm, command) in sorted(first.peaks.items()):
        report("  VmHWM %7.1f MB  %s" % (hwm / 1024, command[:100]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--wine-program")
    parser.add_argument("--wine-run")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    for name in ("program", "wine_program", "wine_run"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    if not e2e.window_manager_running():
        print("measure_speed: needs a window manager on $DISPLAY (openbox)")
        return 1
    server = DemoServer()
    server.arrivals = {}
    reply = server.reply

    def noted_reply(target):
        server.arrivals.setdefault(target.split("?")[0], time.monotonic())
        return reply(target)

    server.reply = noted_reply
    lines = []

    def report(line):
        print(line, flush=True)
        lines.append(line)

    try:
        native(args, server, report)
        if args.wine_program:
            wine(args, server, report)
    finally:
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
