#!/usr/bin/env python3
"""Screenshots of the web page at a phone's size, to look at (make web-screens).

Opens build-web/ in headless Chromium at 390 by 844 CSS pixels, pixel ratio 3, with touch
events, and writes into the output folder:

- tutorial.png: the first screen of a fresh player (the tutorial, once it exists);
- menu.png and settings.png: the main menu and the settings screen;
- round.png and round-moving.png: a moves round played by touches, at rest and mid-move;
- results.png: the results screen the round leads to, past the achievements it earned;
- leaderboard.png: the game services' leaderboard view opened from it.

Nothing is checked: the pictures are for a person to look at.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_test as wt  # noqa: E402


def open_game(session, query):
    browser = session.browser()
    browser.open_page(session.base + "/index.html?headless&seed=7" + query)
    browser.wait_for("window.dolve && dolve.ready === true", "the game started")
    return wt.WebGame(browser)


def save(path, data):
    with open(path, "wb") as f:
        f.write(data)
    wt.log("wrote " + path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", default="build-web")
    parser.add_argument("--out", default="build-web-test/screens")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    with wt.Session(args.site) as session:
        for name, query in (("tutorial", ""), ("menu", "&scene=menu"), ("settings", "&scene=settings")):
            game = open_game(session, query)
            game.run("wait 1500")
            save(os.path.join(args.out, name + ".png"), game.b.screenshot())

        game = open_game(session, "&scene=dolve")
        game.run("wait 1500")
        move = wt.tap_on(wt.blocks(game.run("dump -")[0]))
        if move:
            _, x, y = move.split()
            game.phase("touchStart", float(x), float(y))
            game.phase("touchEnd", float(x), float(y))
            game.run("wait 150")
            save(os.path.join(args.out, "round-moving.png"), game.b.screenshot())
        game.run("wait 1000")
        save(os.path.join(args.out, "round.png"), game.b.screenshot())
        wt.play_round(game, shot_after=-1)
        game.run("wait 1000")
        save(os.path.join(args.out, "results.png"), game.b.screenshot())
        # The game services' leaderboard view, drawn in the game over the results.
        board = next((o for o in game.run("dump -")[0]["objects"] if o.get("text") == "LEADERBOARD"), None)
        if board:
            game.phase("touchStart", board["x"], board["y"])
            game.phase("touchEnd", board["x"], board["y"])
            game.run("wait 1000")
            save(os.path.join(args.out, "leaderboard.png"), game.b.screenshot())
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except wt.Failure as e:
        print("web-screens: FAILED: %s" % e, file=sys.stderr)
        sys.exit(1)
