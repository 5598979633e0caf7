#!/usr/bin/env python3
"""Measures, for the real program under Wine, the time from Enter in the address
box to the player's request reaching the fixture server, for a 300 KB page whose
first-site player value stands at its end. A measurement, not a test:

  DISPLAY=:N python3 tests/e2e/play_latency.py --program <build>/app/plimsar_test.exe \
      --probe <build>/tests/e2e/window_probe.exe \
      --wine-run scripts/wine-run.sh --pages tests/pages --artifacts <folder>
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

import shell_e2e as e2e
import play_e2e as play

RUNS = 7
BLOCK = ("<div class=\"news\"><h3><a href=\"/n/1.html\">西湖景区春季游客量创新高 杭州交通部门发布出行提示</a></h3>\n"
         "<p>记者从杭州市旅游委员会获悉，今年春季西湖景区接待游客人数同比增长，请市民游客合理安排出行时间。</p>\n"
         "<input type=\"submit\" value=\"搜索\" /></div>\n")


def big_page(sid):
    body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>大页面</title></head><body>\n"
    data = body.encode()
    block = BLOCK.encode()
    while len(data) < 300 * 1024:
        data += block
    return data + ("<param name=\"movie\" value=\"http://@HOST@/player.php/sid/%s/v.swf\" ></param>\n"
                   "</body></html>\n" % sid).encode()


def main():
    parser = argparse.ArgumentParser()
    for name in ("--program", "--probe", "--wine-run", "--pages", "--artifacts"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    e2e.args = args
    session = play.PlaySession(args)
    fixture = e2e.Fixture(args.pages)
    play.serve_pages(fixture, args.pages)
    fixture.pages[e2e.NOTICE_PATH] = fixture.pages["/notice_current.html"]
    arrivals = {}
    reply = fixture.reply

    def timed_reply(path):
        arrivals.setdefault(path, time.monotonic())
        return reply(path)

    fixture.reply = timed_reply
    html = "text/html; charset=utf-8"
    for i in range(RUNS):
        page = big_page("XBig%d" % i).replace(b"@HOST@", fixture.host.encode())
        fixture.pages["/big%d.html" % i] = (page, html)
    figures = []
    try:
        session.prepare()
        program = session.start(fixture, "http://%s/" % fixture.host)
        session.wait_for("the usage caption", lambda: session.visible(play.USAGE_CAPTION))
        desktop = session.wait_for("the Wine desktop window", session.desktop)
        for i in range(RUNS):
            session.probe_says("settext", play.hexed("http://%s/big%d.html" % (fixture.host, i)))
            session.click("Plimsar", "Edit")
            subprocess.run(["xdotool", "windowfocus", "--sync", desktop], check=False)
            start = time.monotonic()
            subprocess.run(["xdotool", "key", "Return"], check=True)
            target = "/player.php/sid/XBig%d/v.swf" % i
            session.wait_for(target, lambda: target in arrivals, attempts=400)
            figures.append((arrivals[target] - start) * 1000)
        session.typed_keys("alt+F4")
        e2e.ended(program, "closing")
    finally:
        session.end_leftovers()
        fixture.stop()
    print("page %d bytes; Enter to player request, ms: %s" % (len(big_page("x")), " ".join("%.0f" % f for f in figures)))
    print("median %.0f ms" % statistics.median(figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
