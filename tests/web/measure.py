#!/usr/bin/env python3
"""The page's start-up measured against the yardstick page (make web-measure).

Serves build-web/ and the yardstick (build-emscripten/baseline/: the smallest page built with
the same flags, drawing a board's 42 rectangles) on free ports of 127.0.0.1 and loads each in
headless Chromium at a phone's size (390 by 844 CSS pixels, pixel ratio 3), alternately, ROUNDS
times at each of three network speeds (Chromium's own emulation), every load in a fresh browser
context so that nothing is cached. It prints, with the goal beside each figure:

- the time from the start of loading to the first frame the game draws (median, range);
- the bytes that came over the network before it, and the number of requests;
- when the page first showed anything (the game's name on its loading screen).

Nothing is checked: speeds depend on the machine, so they are figures for the notes.
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_test as wt  # noqa: E402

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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", default="build-web")
    parser.add_argument("--baseline", default="build-emscripten/baseline")
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    for d in (args.site, args.baseline):
        if not os.path.isfile(os.path.join(d, "index.html")):
            raise wt.Failure("no page in %s: run make web first" % d)
    with wt.Session(args.site) as session:
        base_server, base_url = wt.start_server(args.baseline)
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
        finally:
            base_server.shutdown()
            base_server.server_close()
    goals = {"localhost": lambda b: "at most 2x the baseline (%s)" % ms(2 * b),
             "40 ms, 10 Mbit/s": lambda b: "at most 1.0 s",
             "150 ms, 1.6 Mbit/s": lambda b: "at most 3.0 s"}
    print("%d interleaved cold loads each, 390x844 at pixel ratio 3" % args.rounds)
    print("| | Dolve | baseline | goal |")
    print("|---|---|---|---|")
    for name, game, yard in rows:
        gf, yf = [g["frame"] for g in game], [y["frame"] for y in yard]
        print("| first game frame, %s | %s | %s | %s |"
              % (name, summary(gf, ms), summary(yf, ms), goals[name](statistics.median(yf))))
    for name, game, yard in rows:
        gp = [g["paint"] for g in game if g["paint"] is not None]
        yp = [y["paint"] for y in yard if y["paint"] is not None]
        print("| first paint (the game's name), %s | %s | %s | %s |"
              % (name, summary(gp, ms) if gp else "none", summary(yp, ms) if yp else "none",
                 "within 1 s" if name.startswith("150") else ""))
    name, game, yard = rows[0]
    kb = lambda v: "%.0f KB" % (v / 1000) if v < 1e6 else "%.2f MB" % (v / 1e6)  # noqa: E731
    print("| bytes before the first frame | %s in %d requests | %s in %d requests | at most 500 KB |"
          % (kb(statistics.median(g["bytes"] for g in game)), statistics.median(g["requests"] for g in game),
             kb(statistics.median(y["bytes"] for y in yard)), statistics.median(y["requests"] for y in yard)))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except wt.Failure as e:
        print("web-measure: FAILED: %s" % e, file=sys.stderr)
        sys.exit(1)
