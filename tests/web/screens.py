#!/usr/bin/env python3
"""Screenshots of every screen of the web page at the common screen shapes, to look at
(make web-screens).

Opens build-web/ in headless Chromium at each shape (phones from 360x640 to 412x915, a 3:4
tablet, a computer's 1280x800 window; phones at pixel ratio 3 with touch events) and writes
into the output folder, one folder per shape:

- every scene opened straight (the tutorial's four screens, the menu, settings, the three game
  screens, their results, the end of a round, the achievements), after it came to rest;
- the menu's moves panel, a round's pause menu, a round mid-move and a round played by touches
  to its results screen.

Nothing is checked: the pictures are for a person to look at (tests/layout checks the boxes).
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_test as wt  # noqa: E402

SHAPES = (("390x844", 390, 844, 3, True), ("360x800", 360, 800, 3, True), ("412x915", 412, 915, 3, True),
          ("375x667", 375, 667, 3, True), ("360x640", 360, 640, 3, True), ("768x1024", 768, 1024, 2, True),
          ("1280x800", 1280, 800, 1, False))
SCENES = ("howtoplay1", "howtoplay2", "howtoplay3", "howtoplay4", "menu", "settings", "dolve", "dolve-timed",
          "dolve-speed", "gamescore", "gamescore-timed", "gamescore-speed", "endgame", "achievement-combo5",
          "achievement-share")


def open_game(session, metrics, query):
    browser = session.browser()
    browser.open_page(session.base + "/index.html?headless&seed=7" + query, metrics)
    if not metrics["mobile"]:
        browser.send("Emulation.setTouchEmulationEnabled", {"enabled": False})
    browser.wait_for("window.dolve && dolve.ready === true", "the game started")
    return wt.WebGame(browser)


def save(path, data):
    with open(path, "wb") as f:
        f.write(data)
    wt.log("wrote " + path)


def tap_text(game, text):
    o = next((o for o in game.run("dump -")[0]["objects"] if o.get("text") == text and o.get("visible")), None)
    if o:
        game.phase("touchStart", o["x"], o["y"])
        game.phase("touchEnd", o["x"], o["y"])
    return o is not None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", default="build-web")
    parser.add_argument("--out", default="build-web-test/screens")
    parser.add_argument("--shapes", default="", help="only these shapes, by name, with commas")
    args = parser.parse_args()
    only = set(filter(None, args.shapes.split(",")))
    with wt.Session(args.site) as session:
        for name, w, h, ratio, mobile in SHAPES:
            if only and name not in only:
                continue
            out = os.path.join(args.out, name)
            os.makedirs(out, exist_ok=True)
            metrics = {"width": w, "height": h, "deviceScaleFactor": ratio, "mobile": mobile}
            for scene in SCENES:
                game = open_game(session, metrics, "&scene=" + scene)
                game.run("wait 3000")
                save(os.path.join(out, scene + ".png"), game.b.screenshot())

            game = open_game(session, metrics, "&scene=menu")
            game.run("wait 2000")
            if tap_text(game, "MOVES MODE"):
                game.run("wait 1500")
                save(os.path.join(out, "menu-moves-panel.png"), game.b.screenshot())

            game = open_game(session, metrics, "&scene=dolve")
            game.run("wait 1500")
            game.run("key escape")
            game.run("wait 1500")
            save(os.path.join(out, "dolve-paused.png"), game.b.screenshot())

            game = open_game(session, metrics, "&scene=dolve")
            game.run("wait 1500")
            move = wt.tap_on(wt.blocks(game.run("dump -")[0]))
            if move:
                _, x, y = move.split()
                game.phase("touchStart", float(x), float(y))
                game.phase("touchEnd", float(x), float(y))
                game.run("wait 150")
                save(os.path.join(out, "round-moving.png"), game.b.screenshot())
            game.run("wait 1000")
            wt.play_round(game, shot_after=-1)
            game.run("wait 1000")
            save(os.path.join(out, "results.png"), game.b.screenshot())
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except wt.Failure as e:
        print("web-screens: FAILED: %s" % e, file=sys.stderr)
        sys.exit(1)
