#!/usr/bin/env python3
"""The page's start-up measured against the yardstick page (make web-measure).

Serves build-web/ and the yardstick (build-emscripten/baseline/: the smallest page built with
the same flags, drawing a board's 42 rectangles), both the same way (compressed copies made
for the yardstick too), on free ports of 127.0.0.1 and loads each in headless Chromium at a
phone's size (390 by 844 CSS pixels, pixel ratio 3), alternately, ROUNDS times at each of
three network speeds (Chromium's own emulation), every load in a fresh browser context so that
nothing is cached. It prints, with the goal beside each figure and whether it is met:

- the time from the start of loading to the first frame the game draws (median, range);
- the bytes that came over the network before it, and the number of requests;
- when the page first showed anything (the game's name on its loading screen);
- the bytes of a first visit in all (the page, and everything its service worker keeps), and
  of an update that changed one picture, counted by the server.

Speeds depend on the machine, so nothing fails: these are figures for the notes.
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import web_test as wt  # noqa: E402

WEB_SOURCE = os.path.join(HERE, "..", "..", "engine", "web")
sys.path.insert(0, WEB_SOURCE)
import finish_page  # noqa: E402  (engine/web/finish_page.py)

# name, round trip in ms, throughput in bytes a second (0: no limit)
NETWORKS = (("localhost", 0, 0), ("40 ms, 10 Mbit/s", 40, 10e6 / 8), ("150 ms, 1.6 Mbit/s", 150, 1.6e6 / 8))

FIRST_FRAME = "(window.dolve && dolve.firstFrameMs && dolve.firstFrameMs()) || window.firstFrameMs || null"
# Bytes and requests that had arrived by the first frame, and the first paint of anything.
FIGURES = """(function (frame) {
  var bytes = 0, requests = 0;
  performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource')).forEach(function (e) {
    if (e.responseEnd <= frame) { bytes += e.transferSize; requests += 1; }
  });
  var paint = performance.getEntriesByName('first-contentful-paint')[0];
  return {frame: frame, bytes: bytes, requests: requests, paint: paint ? paint.startTime : null};
})(%s)"""


def load(browser, url, network):
    """One cold load; the figures of FIGURES."""
    _, latency, throughput = network
    context = browser.send("Target.createBrowserContext", session=False)["browserContextId"]
    target = browser.send("Target.createTarget", {"url": "about:blank", "browserContextId": context},
                          session=False)["targetId"]
    browser.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                   session=False)["sessionId"]
    try:
        browser.send("Network.enable")
        browser.send("Network.emulateNetworkConditions",
                     {"offline": False, "latency": latency, "downloadThroughput": throughput or -1,
                      "uploadThroughput": throughput or -1})
        browser.send("Emulation.setDeviceMetricsOverride", wt.PHONE)
        browser.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
        browser.send("Page.navigate", {"url": url})
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            frame = browser.evaluate(FIRST_FRAME)
            if frame:
                # The first paint's entry may come a moment after the frame.
                for _ in range(20):
                    figures = browser.evaluate(FIGURES % frame)
                    if figures["paint"] is not None:
                        break
                    time.sleep(0.05)
                return figures
            time.sleep(0.05)
        raise wt.Failure("no first frame from %s in two minutes" % url)
    finally:
        browser.session = None
        browser.send("Target.disposeBrowserContext", {"browserContextId": context}, session=False)
        browser.events.clear()


def summary(values, fmt):
    return "%s median (%s-%s)" % (fmt(statistics.median(values)), fmt(min(values)), fmt(max(values)))


def ms(v):
    return "%.2f s" % (v / 1000) if v >= 1000 else "%.0f ms" % v


def kb(v):
    return "%.0f KB" % (v / 1000) if v < 1e6 else "%.2f MB" % (v / 1e6)


def verdict(met):
    return "met" if met else "MISSED"


def compressed_copy(folder, work):
    """A copy of folder with the compressed copies the web build makes, served as the game is."""
    target = os.path.join(work, os.path.basename(os.path.normpath(folder)))
    shutil.copytree(folder, target)
    for root, _, names in os.walk(target):
        for name in names:
            if name.endswith(finish_page.COMPRESSIBLE):
                finish_page.compress(os.path.join(root, name))
    return target


def settled(server, quiet_s=2.0, timeout=120):
    """Waits until the server has sent nothing for quiet_s; returns what it sent meanwhile."""
    deadline = time.monotonic() + timeout
    last, since = server.bytes_sent, time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.2)
        if server.bytes_sent != last:
            last, since = server.bytes_sent, time.monotonic()
        elif time.monotonic() - since >= quiet_s:
            return
    raise wt.Failure("the page kept loading for two minutes")


def finish(site):
    # The same page again, but for the one changed file (the release shown is not measured).
    finish_page.main_with(site, os.path.join(WEB_SOURCE, "worker.js"), os.path.join(WEB_SOURCE, "index.html"),
                          os.path.join(WEB_SOURCE, "manifest.webmanifest"), "update")


def visits(browser, site, work):
    """The bytes of a first visit (the page and all its service worker keeps), then of an update
    that changed one picture: the bytes and the files the server sent for each."""
    copy = os.path.join(work, "visits")
    shutil.copytree(site, copy)
    server, base = wt.start_server(copy)
    try:
        context = browser.send("Target.createBrowserContext", session=False)["browserContextId"]
        target = browser.send("Target.createTarget", {"url": "about:blank", "browserContextId": context},
                              session=False)["targetId"]
        browser.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                       session=False)["sessionId"]
        try:
            browser.send("Emulation.setDeviceMetricsOverride", wt.PHONE)
            browser.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
            browser.send("Page.enable")
            browser.send("Page.navigate", {"url": base + "/index.html"})
            browser.wait_for("navigator.serviceWorker && navigator.serviceWorker.controller !== null",
                             "a service worker in control", 120)
            settled(server)
            first = (server.bytes_sent, list(server.sent))
            # One picture changes (a byte more after its end, which a PNG reader ignores).
            changed = "assets/logo@2x.png"
            with open(os.path.join(copy, changed), "ab") as f:
                f.write(b"\0")
            finish(copy)
            before, sent_before = server.bytes_sent, len(server.sent)
            browser.send("Page.reload")
            browser.wait_for("window.dolve && dolve.ready === true", "the game after the update", 120)
            settled(server)
            update = (server.bytes_sent - before, list(server.sent)[sent_before:])
        finally:
            browser.session = None
            browser.send("Target.disposeBrowserContext", {"browserContextId": context}, session=False)
            browser.events.clear()
    finally:
        server.shutdown()
        server.server_close()
    return first, update, changed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", default="build-web")
    parser.add_argument("--baseline", default="build-emscripten/baseline")
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    for d in (args.site, args.baseline):
        if not os.path.isfile(os.path.join(d, "index.html")):
            raise wt.Failure("no page in %s: run make web first" % d)
    work = tempfile.mkdtemp(prefix="dolve-measure-")
    try:
        with wt.Session(args.site) as session:
            base_server, base_url = wt.start_server(compressed_copy(args.baseline, work))
            try:
                browser = session.browser()
                rows = []
                for network in NETWORKS:
                    game, yard = [], []
                    for _ in range(args.rounds):
                        game.append(load(browser, session.base + "/index.html", network))
                        yard.append(load(browser, base_url + "/index.html", network))
                    rows.append((network[0], game, yard))
                    wt.log("measured %s" % network[0])
                first, update, changed = visits(browser, args.site, work)
            finally:
                base_server.shutdown()
                base_server.server_close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    goals = {"localhost": lambda g, b: ("at most 1.5x the baseline (%s)" % ms(1.5 * b), g <= 1.5 * b),
             "40 ms, 10 Mbit/s": lambda g, b: ("at most 1.0 s", g <= 1000),
             "150 ms, 1.6 Mbit/s": lambda g, b: ("at most 1.5 s", g <= 1500)}
    print("%d interleaved cold loads each, 390x844 at pixel ratio 3, both pages served compressed" % args.rounds)
    print("| | Dolve | baseline | goal | |")
    print("|---|---|---|---|---|")
    for name, game, yard in rows:
        gf, yf = [g["frame"] for g in game], [y["frame"] for y in yard]
        goal, met = goals[name](statistics.median(gf), statistics.median(yf))
        ratio = statistics.median(gf) / statistics.median(yf)
        print("| first game frame, %s | %s (%.2fx) | %s | %s | %s |"
              % (name, summary(gf, ms), ratio, summary(yf, ms), goal, verdict(met)))
    for name, game, yard in rows:
        gp = [g["paint"] for g in game if g["paint"] is not None]
        yp = [y["paint"] for y in yard if y["paint"] is not None]
        slow = name.startswith("150")
        print("| first paint (the game's name), %s | %s | %s | %s | %s |"
              % (name, summary(gp, ms) if gp else "none", summary(yp, ms) if yp else "none",
                 "within 1 s" if slow else "", verdict(bool(gp) and statistics.median(gp) <= 1000) if slow else ""))
    name, game, yard = rows[0]
    before = statistics.median(g["bytes"] for g in game)
    print("| bytes before the first frame | %s in %d requests | %s in %d requests | at most 500 KB | %s |"
          % (kb(before), statistics.median(g["requests"] for g in game),
             kb(statistics.median(y["bytes"] for y in yard)), statistics.median(y["requests"] for y in yard),
             verdict(before <= 500e3)))
    total, files = first
    print("| a first visit in all (the page and what its service worker keeps) | %s in %d files | | at most 1.1 MB | %s |"
          % (kb(total), len([f for f in files if f[2]]), verdict(total <= 1.1e6)))
    total, files = update
    fetched = sorted(set(path for path, status, size in files if status == 200))
    hashed = finish_page.hashed_name(changed, open(os.path.join(args.site, changed), "rb").read() + b"\0")
    # The page and its worker must come again (they name the new file); everything else is the
    # changed picture's alone.
    others = [p for p in fetched if p.split("?")[0].lstrip("/") not in ("", "index.html", "sw.js", hashed)]
    print("| an update of one picture (%s) | %s: %s | | that file alone (with index.html and sw.js, which name it) | %s |"
          % (changed, kb(total), ", ".join(fetched) or "nothing", verdict(not others and any(hashed in p for p in fetched))))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except wt.Failure as e:
        print("web-measure: FAILED: %s" % e, file=sys.stderr)
        sys.exit(1)
