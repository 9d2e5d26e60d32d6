"""The web page in headless Chromium (as make web-test runs it) driven with the same calls as a
headless native game (game.Game): script lines, touches and dumps. The page cannot wait for the
server inside a script line, so sync() gives the browser real time for its fetches between
steps of the virtual clock."""

import os
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import web_test  # noqa: E402  (tests/web/web_test.py)

from game import Player  # noqa: E402


class PageGame(Player):
    """One page on its own fresh browser profile, on the server at url."""

    def __init__(self, session, url, seed, scene):
        self.browser = session.browser()
        query = "headless&scene=%s&seed=%d&services-url=%s" % (scene, seed, urllib.parse.quote(url, safe=""))
        self.browser.open_page("%s/index.html?%s" % (session.base, query))
        self.browser.wait_for("window.dolve && dolve.ready === true", "the game started")
        self.page = web_test.WebGame(self.browser)

    def run(self, line):
        return self.page.run(line)

    def dump(self):
        return self.page.run("dump -")[-1]

    def sync(self):
        """Lets the browser's fetches come back, then the clock deliver them; a dump after."""
        self.run("services sync")
        time.sleep(0.1)
        self.run("wait 300")
        return self.dump()

