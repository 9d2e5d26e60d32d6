"""The game against its real server: PostgreSQL and Parse Server started on loopback, headless
games on their own data folders, the web page in headless Chromium, and a client that tries what
an attacker would. Everything started here is stopped on every exit.

    python3 tests/server/server_test.py --dolve build/dolve --site build-web
"""

import argparse
import concurrent.futures
import contextlib
import http.server
import json
import os
import pwd
import shutil
import select
import signal
import socket
import sqlite3
import ssl
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "server"))
sys.path.insert(0, HERE)

import cluster  # noqa: E402
from game import Game, Rest, kept_server, page_server, play_moves_round, start_mode  # noqa: E402
from page_game import PageGame, web_test  # noqa: E402
from rounds import (own_rounds, page_round, page_tickets, replayed_rounds, resumed_round, round_on_ticket,  # noqa: E402
                    tickets_for)
import attacks as attacked  # noqa: E402
from daily import day_board, day_games, day_on_page  # noqa: E402
from watching import watched_from_rows  # noqa: E402

MOVES, TIMED, SPEED = "CgkDolveBoard001", "CgkDolveBoard002", "CgkDolveBoard003"
SHORT = "CgkDolveBoard004"  # the fourth mode's, of dolve-fourth-mode alone
FIRSTGAME = "CgkDolveAchv0001"

failures = []
passed = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    (passed if ok else failures).append(what)


def account_of(data_dir, url):
    """The device account a game keeps for the server that answered at url: (session, name)."""
    with sqlite3.connect(os.path.join(data_dir, "services.db")) as db:
        row = db.execute("SELECT session, name FROM online_account WHERE server = ?",
                         (kept_server(db, url),)).fetchone()
    return row


def queued(data_dir, kind=None):
    """What the game has still to send (of one kind: "score", "unlock")."""
    with sqlite3.connect(os.path.join(data_dir, "services.db")) as db:
        if kind:
            return db.execute("SELECT COUNT(*) FROM online_queue WHERE kind = ?", (kind,)).fetchone()[0]
        return db.execute("SELECT COUNT(*) FROM online_queue").fetchone()[0]


def open_leaderboard(game):
    state = game.dump()
    game.tap_text(state, "LEADERBOARD")
    game.run("wait 300")
    game.sync()
    return game.texts()


def scores_of(servers, user):
    return int(servers.psql('SELECT COUNT(*) FROM "Score" WHERE "user" = \'%s\'' % user).strip())


def user_of(servers, token):
    """The account of a session, read from the table (clients cannot read sessions)."""
    assert all(c.isalnum() or c == ":" for c in token)
    return servers.psql('SELECT "user" FROM "_Session" WHERE "sessionToken" = \'%s\'' % token).strip()


def two_devices(servers, dolve, work):
    """Two games on two data folders see each other's scores; offline and back sends once."""
    url = servers.url
    a = Game(dolve, os.path.join(work, "a"), url, seed=1001)
    b = Game(dolve, os.path.join(work, "b"), url, seed=2002)
    try:
        score_a = play_moves_round(a)
        a.sync()
        score_b = play_moves_round(b)
        b.sync()
        _, name_a = account_of(a.data_dir, url)
        _, name_b = account_of(b.data_dir, url)
        check(name_a.startswith("Player") and len(name_a) == 10 and name_a[6:].isdigit(),
              "a new account is named Player and four digits (%s)" % name_a)
        check(os.environ.get("USER", "root") not in (name_a, name_b), "the computer's user name is never the name")
        texts = open_leaderboard(b)
        check(name_a in texts and name_b in texts, "B's leaderboard view lists A (%s) and B (%s)" % (name_a, name_b))
        check(str(score_a) in texts and str(score_b) in texts, "with both scores (%d, %d)" % (score_a, score_b))
        check("ALL TIME" in texts and "THIS WEEK" in texts, "the view offers ALL TIME and THIS WEEK")
        state = b.dump()
        b.tap_text(state, "THIS WEEK")
        b.run("wait 200")
        b.sync()
        week = b.texts()
        check(name_a in week and str(score_a) in week, "this week's board lists A too")
        b.run("key escape")

        # Offline: the server goes away, a round is played, the view says so, nothing is lost.
        session_a, _ = account_of(a.data_dir, url)
        user_a = user_of(servers, session_a)
        check(bool(user_a), "A's session belongs to an account")
        before = scores_of(servers, user_a)
        servers.stop_parse()
        a.run("wait 1000")
        state = a.dump()
        a.tap_text(state, "PLAY AGAIN")
        a.run("wait 1500")
        play_moves_round(a)
        a.sync()
        texts = open_leaderboard(a)
        check("OFFLINE" in texts, "with the server down the leaderboard view says OFFLINE")
        check(queued(a.data_dir) >= 1, "the round's score waits in the local queue")
        a.run("key escape")
        servers.start_parse(same_port=True)
        a.run("wait 6000")
        a.sync()
        a.run("wait 6000")
        a.sync()
        check(queued(a.data_dir) == 0, "back online, the queue is sent")
        check(scores_of(servers, user_a) == before + 1, "and the offline score arrived once")
        a.run("wait 6000")
        a.sync()
        check(scores_of(servers, user_a) == before + 1, "and only once")
        texts = open_leaderboard(a)
        check("OFFLINE" not in texts, "the view no longer says OFFLINE")
        a.run("key escape")
    finally:
        for g in (a, b):
            check(g.quit() == 0, "the game in %s ended cleanly" % os.path.basename(g.data_dir))
    return a.data_dir


def board_shown(game, name):
    """Whether the open leaderboard view shows the server's board with name on it."""
    return lambda state: name in game.texts(state) and not {"OFFLINE", "LOADING"} & set(game.texts(state))


def marked_row(state, name):
    """Whether a row showing name carries the view's mark of the player's own row (a narrow bar
    at its left edge)."""
    rows = [o["y"] for o in state["objects"] if o.get("kind") == "text" and o.get("text") == name]
    return any(o.get("kind") == "rect" and abs(o["width"] - 6) < 0.5 and abs(o["y"] - y) < 2
               for o in state["objects"] for y in rows)


def server_restarts(servers, dolve, work):
    """The server stopped and started again (same data, new processes) while a game plays: its
    score made meanwhile arrives once, on the same account, and the open view shows the board
    again by itself. Then on another port: the same game started at the new address is still
    the same player."""
    url = servers.url
    game = Game(dolve, os.path.join(work, "restarts"), url, seed=1212)
    try:
        play_moves_round(game)
        game.sync()
        session, name = account_of(game.data_dir, url)
        user = user_of(servers, session)
        accounts = servers.psql('SELECT COUNT(*) FROM "_User"').strip()
        game.tap_text(game.dump(), "PLAY AGAIN")
        game.run("wait 1500")
        port = servers.parse_port
        servers.stop()
        play_moves_round(game)
        texts = open_leaderboard(game)
        check("OFFLINE" in texts and name in texts, "with the server stopped the view says OFFLINE, with the local row")
        check(queued(game.data_dir, "score") == 1, "the round's score waits in the queue")
        servers.start(parse_port=port)
        check(servers.url == url, "the server starts again at the same address")
        state = None
        for _ in range(40):
            game.run("wait 1000")
            state = game.sync()
            if board_shown(game, name)(state) and queued(game.data_dir) == 0:
                break
        check(state is not None and board_shown(game, name)(state),
              "the open view shows the board again without being reopened (%s)" % game.texts(state)[:12])
        check(queued(game.data_dir) == 0 and scores_of(servers, user) == 2, "the queued score arrived, once")
        check(account_of(game.data_dir, url) == (session, name), "on the same account (%s)" % name)
        game.run("key escape")
    finally:
        check(game.quit() == 0, "the game in %s ended cleanly" % os.path.basename(game.data_dir))
    servers.stop()
    servers.start()
    moved = servers.url
    check(moved != url, "the server starts again at another address (%s)" % moved)
    game = Game(dolve, game.data_dir, moved, seed=1313, scene="menu")
    try:
        leaderboard_texts(game)
        state = until(game, board_shown(game, name))
        check(state is not None, "at the new address the view shows the board with the player's name (%s)" % name)
        check(state is not None and marked_row(state, name), "marked as the player's own row")
        check(account_of(game.data_dir, moved)[1] == name, "the game keeps the player's account and name")
        check(servers.psql('SELECT COUNT(*) FROM "_User"').strip() == accounts, "and the server made no new account")
        check(scores_of(servers, user) == 2, "and nothing was sent twice")
    finally:
        check(game.quit() == 0, "the game in %s ended cleanly" % os.path.basename(game.data_dir))


def transfer(servers, dolve, work, data_a):
    """A code made on device A signs device C in to A's account: the same unlocks and bests."""
    url = servers.url
    a = Game(dolve, data_a, url, seed=3003, scene="menu")
    c = Game(dolve, os.path.join(work, "c"), url, seed=4004, scene="menu")
    try:
        a.run("wait 1000")
        a.sync()
        a.run("services transfer")
        a.sync()
        made = a.events(a.dump(), "transferCodeResult")
        check(bool(made) and made[-1]["ok"] and len(made[-1]["text"]) == 8, "device A gets an 8-character code")
        code = made[-1]["text"] if made else "XXXXXXXX"
        c.run("wait 1000")
        c.sync()
        c.run("services redeem " + code)
        c.sync()
        taken = c.events(c.dump(), "redeemTransferCodeResult")
        check(bool(taken) and taken[-1]["ok"], "device C takes the code")
        check(account_of(c.data_dir, url)[1] == account_of(data_a, url)[1], "C now has A's name")
        state = c.dump()
        c.tap_object(state, lambda o: o.get("file") == "button_trophy_normal.png")
        c.run("wait 300")
        c.sync()
        texts = c.texts()
        check(any(t.startswith("UNLOCKED") for t in texts), "C's achievements view shows A's unlocks")
        c.run("key escape")
        c.run("wait 600")
        c.run("services redeem " + code)
        c.sync()
        again = c.events(c.dump(), "redeemTransferCodeResult")
        check(bool(again) and not again[-1]["ok"], "a code works once")
    finally:
        for g in (a, c):
            check(g.quit() == 0, "the game in %s ended cleanly" % os.path.basename(g.data_dir))


LONG_NAME = "\u00c9" * 20  # twenty two-byte letters


def shown_or_cut(texts, name):
    """Whether name is among texts whole, or cut at a character with an ellipsis."""
    for t in texts:
        if t == name or (t.endswith("\u2026") and len(t) > 1 and name.startswith(t[:-1])):
            return True
    return False


def rename_in_settings(servers, dolve, data_a, data_b):
    """The settings screen's NAME: a tap, the keys on the screen (small letters, SHIFT for a
    capital, the accents' and punctuation's pages) and the desktop's typing, OK; the server keeps
    the name as written and the other player's board shows it. A name of twenty two-byte letters
    is shown whole or cut at a letter, at a phone's width too."""
    url = servers.url
    a = Game(dolve, data_a, url, seed=5005, scene="settings")
    try:
        a.run("wait 1000")
        a.sync()
        old = account_of(data_a, url)[1]
        state = a.dump()
        check(old in a.texts(state), "settings shows the account's name (%s)" % old)
        a.tap_text(state, old)
        a.run("wait 100")
        state = a.dump()
        check("YOUR NAME" in a.texts(state), "a tap on the name opens the text field")
        for _ in old:
            a.tap_text(a.dump(), "DELETE")
        for key in ("SHIFT", "A", "l", "i", "c", "e", "123", "-"):
            check(a.tap_text(a.dump(), key), "the screen has a key %s" % key)
            a.run("wait 50")
        a.run("type \u00e9 Zo\u00eb")
        a.tap_text(a.dump(), "OK")
        a.sync()
        new = "Alice-\u00e9 Zo\u00eb"
        check(account_of(data_a, url)[1] == new, "the new name %s is the account's" % new)
        name = servers.psql('SELECT "displayName" FROM "_User" WHERE "displayName" = \'%s\'' % new).strip()
        check(name == new, "and the server's, as written")
        check(new in a.texts(), "and settings shows it")
    finally:
        check(a.quit() == 0, "the game in %s ended cleanly" % os.path.basename(data_a))
    b = Game(dolve, data_b, url, seed=5006, scene="menu")
    try:
        check(new in leaderboard_texts(b), "the other player's board shows %s" % new)
        b.run("key escape")
        b.run("services rename " + LONG_NAME)
        b.sync()
        check(account_of(data_b, url)[1] == LONG_NAME, "a name of twenty two-byte letters is taken")
    finally:
        check(b.quit() == 0, "the game in %s ended cleanly" % os.path.basename(data_b))
    for size in ("640x960", "432x960"):
        b = Game(dolve, data_b, url, seed=5007, scene="menu", size=size)
        try:
            texts = leaderboard_texts(b)
            check(shown_or_cut(texts, LONG_NAME), "at %s the board shows it whole or cut at a letter" % size)
            b.run("key escape")
            to_settings(b)
            check(shown_or_cut(b.texts(), LONG_NAME), "and settings' NAME at %s" % size)
        finally:
            check(b.quit() == 0, "the game in %s ended cleanly" % os.path.basename(data_b))


def long_name_on_page(servers, site):
    """The page's board shows the long name whole or cut at a letter, on a phone's screen."""
    with web_test.Session(site) as session:
        page = PageGame(session, servers.url, seed=6226, scene="menu")
        page.run("wait 1000")
        page.tap_object(page.sync(), lambda o: o.get("file") == "button_leaderboard_normal.png")
        page.run("wait 300")
        state = until(page, lambda s: shown_or_cut(page.texts(s), LONG_NAME))
        check(state is not None, "the page's board shows the long name whole or cut at a letter")


def until(game, ready, seconds=20):
    """Syncs the game with the server until ready(dump) holds; that dump, or None when the
    time is up."""
    deadline = time.monotonic() + seconds
    while True:
        state = game.sync()
        if ready(state):
            return state
        if time.monotonic() > deadline:
            return None


def unlocked_names(texts):
    """The achievements an achievements view shows unlocked: the name two lines above each
    "UNLOCKED <date>"."""
    return {texts[i - 2] for i, t in enumerate(texts) if t.startswith("UNLOCKED ") and i >= 2}


def achievements_seen(game, want):
    """Opens the achievements view from the menu and syncs until it shows want unlocked (or the
    time is up); returns what it showed, with the view closed again."""
    state = game.dump()
    game.tap_object(state, lambda o: o.get("file") == "button_trophy_normal.png")
    game.run("wait 300")
    state = until(game, lambda s: unlocked_names(game.texts(s)) == want)
    seen = unlocked_names(game.texts(state or game.dump()))
    game.tap_text(game.dump(), "CLOSE")
    game.run("wait 300")
    return seen


def to_settings(game):
    game.tap_object(game.dump(), lambda o: o.get("file") == "button_settings_normal.png")
    game.run("wait 1000")


def to_menu(game):
    game.tap_text(game.dump(), "MENU")
    game.run("wait 1500")


def fix_boards(servers, data_dir, url, seed):
    """Gives every ticket a game holds the board of seed, on the server too, for a round whose
    checks need a board of known course (the server's own seeds are random)."""
    with sqlite3.connect(os.path.join(data_dir, "services.db")) as db:
        server = kept_server(db, url)
        ids = [r[0] for r in db.execute("SELECT id FROM online_tickets WHERE server = ?", (server,))]
        db.execute("UPDATE online_tickets SET seed = ? WHERE server = ?", (seed, server))
    assert ids and all(i.isalnum() for i in ids)
    servers.psql('UPDATE "Ticket" SET seed = %d WHERE "objectId" IN (%s)' % (seed, ", ".join("'%s'" % i for i in ids)))


def page_account(page, url):
    """The account the page keeps for the server (its online.json): session, name and queue."""
    text = page.browser.evaluate("dolve.readFile('/data/online.json')")
    kept = json.loads(text or "{}")
    return kept.get(page_server(kept, url), {})


def page_queue(page, url):
    """What the page still has to send, or None before it has an account."""
    mine = page_account(page, url)
    return len(mine.get("queue", [])) if mine.get("session") else None


def page_and_window(servers, dolve, site, work):
    """The page (in headless Chromium) and the native game on one account: an achievement
    unlocked on either is seen on the other once the page's transfer code is taken."""
    url = servers.url
    with web_test.Session(site) as session:
        page = PageGame(session, url, seed=6006, scene="menu")
        native = Game(dolve, os.path.join(work, "window"), url, seed=7007, scene="menu")
        try:
            # On the page's own new account, once it holds its tickets: a timed round run out
            # untouched earns DOLVER only.
            until(page, lambda s: len(page_tickets(page, url)) == 20)
            start_mode(page, "TIMED MODE")
            page.run("wait 65000")
            state = page.dump()
            check(state["scene"] == "achievement-firstgame", "the page's first round ends on DOLVER (%s)" % state["scene"])
            page.tap_text(state, "CLOSE")
            page.run("wait 1500")
            to_menu(page)
            check(until(page, lambda s: page_queue(page, url) == 0) is not None,
                  "the page's account is made and its score and unlock sent")
            to_settings(page)
            page.tap_text(page.dump(), "GET CODE")
            state = until(page, lambda s: any(t.startswith("Transfer Code ") for t in page.texts(s)))
            title = next((t for t in page.texts(state) if t.startswith("Transfer Code ")), "") if state else ""
            code = title[len("Transfer Code "):]
            check(len(code) == 8, "the page's settings show an 8-character code (%s)" % code)
            page.tap_text(page.dump(), "OK")
            page.run("wait 300")
            # The page's NAME field: a tap on the name, the keys on the screen, OK.
            old = page_account(page, url).get("name", "")
            page.tap_text(page.dump(), old)
            page.run("wait 100")
            check("YOUR NAME" in page.texts(), "a tap on the page's name (%s) opens the text field" % old)
            for key in ("DELETE", "SHIFT", "W", "OK"):
                page.tap_text(page.dump(), key)
                page.run("wait 50")
            new = old[:-1] + "W"
            check(until(page, lambda s: page_account(page, url).get("name") == new and new in page.texts(s)) is not None,
                  "the page's settings rename the account to %s" % new)
            check(servers.psql('SELECT COUNT(*) FROM "_User" WHERE "displayName" = \'%s\'' % new).strip() == "1",
                  "and the server has the new name")

            # The window, on an account of its own until it takes the code.
            native.run("wait 1000")
            native.sync()
            check(achievements_seen(native, set()) == set(), "the window starts with nothing unlocked")
            to_settings(native)
            native.tap_text(native.dump(), "ENTER CODE")
            native.run("wait 100")
            for key in list(code) + ["OK"]:
                native.tap_text(native.dump(), key)
                native.run("wait 50")
            check(until(native, lambda s: "Account Moved" in native.texts(s)) is not None,
                  "the window's settings take the code")
            native.tap_text(native.dump(), "OK")
            native.run("wait 300")
            to_menu(native)
            check(account_of(native.data_dir, url)[1] == new, "the window plays as the page's account (%s)" % new)
            check(achievements_seen(native, {"DOLVER"}) == {"DOLVER"}, "after the code the window shows the page's DOLVER")
        finally:
            check(native.quit() == 0, "the window's game ended cleanly")

        # The window started again: the account's unlocks are still there, and a moves round
        # earns what the page has not.
        native = Game(dolve, native.data_dir, url, seed=8008, scene="menu")
        try:
            native.run("wait 1000")
            check(achievements_seen(native, {"DOLVER"}) == {"DOLVER"}, "started again, the window still shows the page's DOLVER")
        finally:
            check(native.quit() == 0, "the window's game ended cleanly")
        fix_boards(servers, native.data_dir, url, 8001)
        native = Game(dolve, native.data_dir, url, seed=8001, scene="dolve")
        try:
            play_moves_round(native)
            check(until(native, lambda s: queued(native.data_dir) == 0) is not None, "the window sends its round")
            earned = {e["id"] for e in native.events(native.dump(), "unlock")}
            check(bool(earned - {FIRSTGAME}), "the window's round earns more than DOLVER (%s)" % sorted(earned))
            native.run("wait 1000")
            to_menu(native)
            state = native.dump()
            native.tap_object(state, lambda o: o.get("file") == "button_trophy_normal.png")
            native.run("wait 300")
            both = unlocked_names(native.texts(native.sync()))
            check("DOLVER" in both and len(both) == len(earned), "the window shows its round's unlocks (%s)" % sorted(both))
        finally:
            check(native.quit() == 0, "the window's game ended cleanly")

        # The page, still on the same account, sees the window's.
        to_menu(page)
        seen = achievements_seen(page, both)
        check(seen == both, "the page shows every unlock of the account (%s)" % sorted(seen))


def page_offline(servers, site):
    """The page without its server: the round's score and unlock wait in its queue, the view says
    OFFLINE, and once the server is back they arrive, once."""
    url = servers.url
    with web_test.Session(site) as session:
        page = PageGame(session, url, seed=6116, scene="menu")
        check(until(page, lambda s: page_queue(page, url) == 0 and len(page_tickets(page, url)) == 20) is not None,
              "the page has an account and twenty tickets in hand")
        user = user_of(servers, page_account(page, url)["session"])
        servers.stop_parse()
        try:
            start_mode(page, "TIMED MODE")
            page.run("wait 65000")
            page.tap_text(page.dump(), "CLOSE")
            page.run("wait 1500")
            to_menu(page)
            page.tap_object(page.dump(), lambda o: o.get("file") == "button_leaderboard_normal.png")
            page.run("wait 300")
            state = until(page, lambda s: "OFFLINE" in page.texts(s))
            check(state is not None, "with the server down the page's view says OFFLINE")
            check(page_queue(page, url) == 2, "the page keeps its score and unlock (%s)" % page_queue(page, url))
            page.tap_text(page.dump(), "CLOSE")
        finally:
            servers.start_parse(same_port=True)
        check(until(page, lambda s: page_queue(page, url) == 0, seconds=30) is not None, "back online, the page sends them")
        check(scores_of(servers, user) == 1, "and its score arrived once")
        unlocks = servers.psql('SELECT COUNT(*) FROM "Unlock" WHERE "user" = \'%s\'' % user).strip()
        check(unlocks == "1", "and its unlock once")

def window_sends_the_queue(servers, dolve, work):
    """The real window (on an Xvfb of its own) sends what a run without the server left queued,
    as soon as it starts and with no one touching it: its own loop drives the calls."""
    url = servers.url
    data = os.path.join(work, "window-queue")
    # Online once, so that the round played without the server is on a ticket in hand.
    game = Game(dolve, data, url, seed=9228, scene="menu")
    check(game.quit() == 0, "the game in %s took its tickets and ended cleanly" % os.path.basename(data))
    servers.stop_parse()
    try:
        game = Game(dolve, data, url, seed=9229, scene="dolve-timed")
        try:
            game.run("wait 65000")
            game.sync()
        finally:
            check(game.quit() == 0, "the game in %s ended cleanly" % os.path.basename(data))
    finally:
        servers.start_parse(same_port=True)
    waiting = queued(data)
    check(waiting == 2, "a round without the server leaves its score and unlock queued (%d)" % waiting)
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "800x1000x24", "-nolisten", "tcp",
                             "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    os.close(write)
    window = None
    try:
        number = b""
        while not number.endswith(b"\n") and select.select([read], [], [], 10)[0]:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        check(number.strip().isdigit(), "Xvfb gave a display")
        env = dict(os.environ, DISPLAY=":" + number.decode().strip(), SDL_AUDIODRIVER="dummy")
        window = subprocess.Popen([dolve, "--data-dir", data, "--services-url", url], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and window.poll() is None and queued(data) > 0:
            time.sleep(0.2)
        check(window.poll() is None, "the window runs")
        check(queued(data) == 0, "the window sent the queue")
        account = account_of(data, url)
        user = user_of(servers, account[0]) if account and account[0] else ""
        check(bool(user) and scores_of(servers, user) == 1, "its account has the round's score, once")
    finally:
        os.close(read)
        for p in (window, xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()

def silent_server(dolve, site, work):
    """A server that takes the connection and never answers is the same as none: after the 5 s
    limit the game and the page say OFFLINE."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    held = []

    def hold():
        try:
            while True:
                held.append(listener.accept()[0])
        except OSError:
            pass

    threading.Thread(target=hold, daemon=True).start()
    url = "http://127.0.0.1:%d/parse" % listener.getsockname()[1]
    try:
        game = Game(dolve, os.path.join(work, "silent"), url, seed=9009, scene="menu")
        try:
            texts = leaderboard_texts(game)
            check(bool(held), "the game reached the silent server")
            check("OFFLINE" in texts and "LOADING" not in texts, "a server that never answers: the view says OFFLINE")
            game.run("key escape")
        finally:
            check(game.quit() == 0, "the game in %s ended cleanly" % os.path.basename(game.data_dir))
        reached = len(held)
        with web_test.Session(site) as session:
            page = PageGame(session, url, seed=9010, scene="menu")
            page.run("wait 1000")
            page.tap_object(page.dump(), lambda o: o.get("file") == "button_leaderboard_normal.png")
            page.run("wait 300")
            state = until(page, lambda s: "OFFLINE" in page.texts(s))
            check(len(held) > reached, "the page reached the silent server")
            check(state is not None and "LOADING" not in page.texts(state),
                  "a server that never answers: the page's view says OFFLINE")
    finally:
        listener.close()
        for s in held:
            s.close()


def untrusted_certificate(dolve, work):
    """An https server whose certificate nobody vouches for is no server: the game sends it
    nothing (not even its device secret), makes no account there and says OFFLINE."""
    cert, key = os.path.join(work, "tls.crt"), os.path.join(work, "tls.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True)

    class Answer(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            self.server.posts.append(self.path)
            body = json.dumps({"objectId": "x", "sessionToken": "r:impostor", "displayName": "Impostor"}).encode()
            self.send_response(201)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    class Impostor(http.server.ThreadingHTTPServer):
        tries = 0

        def get_request(self):
            Impostor.tries += 1
            return super().get_request()

        def handle_error(self, request, client_address):
            pass

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = Impostor(("127.0.0.1", 0), Answer)
    server.posts = []
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "https://127.0.0.1:%d/parse" % server.server_address[1]
    game = Game(dolve, os.path.join(work, "impostor"), url, seed=9119, scene="menu")
    try:
        texts = leaderboard_texts(game)
        check(Impostor.tries > 0, "the game tried the https server")
        check(server.posts == [], "and sent nothing past its certificate (%s)" % server.posts)
        check("OFFLINE" in texts, "the view says OFFLINE")
        account = account_of(game.data_dir, url)
        check(not account or account[0] == "", "no account was made there")
        game.run("key escape")
    finally:
        check(game.quit() == 0, "the game in %s ended cleanly" % os.path.basename(game.data_dir))
        server.shutdown()
        server.server_close()

def week_starts():
    """THIS WEEK starts on Monday at 00:00 UTC: the server's week of a few moments around it."""
    rules = os.path.join(HERE, "..", "..", "server", "cloud", "rules.js")
    moments = [("the last moment of a Sunday", "Date.UTC(2026, 11, 27, 23, 59, 59, 999)", "w2026-12-21"),
               ("Monday 00:00", "Date.UTC(2026, 11, 28, 0, 0, 0)", "w2026-12-28"),
               ("the Sunday after, at noon", "Date.UTC(2027, 0, 3, 12, 0, 0)", "w2026-12-28"),
               ("a Monday across a year's end", "Date.UTC(2024, 11, 30, 0, 0, 1)", "w2024-12-30")]
    script = "const r = require(process.argv[1]); console.log(JSON.stringify([%s].map(r.weekOf)))" % \
        ", ".join(m[1] for m in moments)
    weeks = json.loads(subprocess.run(["node", "-e", script, os.path.abspath(rules)], check=True,
                                      capture_output=True, text=True).stdout)
    for (what, _, want), got in zip(moments, weeks):
        check(got == want, "%s is in the week %s (%s)" % (what, want, got))


def processes_in(folder):
    """The processes whose command line names folder: pid -> uid."""
    out = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if folder.encode() not in f.read():
                    continue
            out[int(pid)] = os.stat("/proc/" + pid).st_uid
        except OSError:
            pass
    return out


def leaderboard_texts(game):
    """The texts of the leaderboard view a second after the menu opened, as it answers."""
    game.run("wait 1000")
    game.tap_object(game.sync(), lambda o: o.get("file") == "button_leaderboard_normal.png")
    game.run("wait 300")
    return game.texts(game.sync())


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read()
    except OSError:
        return b""


def served(data, port=None):
    """Starts make server's own program on data (on port, as make server PORT=N does); returns
    the process and the address it printed."""
    env = dict(os.environ, DOLVE_SERVER_DATA=data, DOLVE_SERVER_PORT=str(port or ""))
    proc = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "..", "server", "cluster.py")], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    url = None
    deadline = time.monotonic() + 90
    for line in proc.stdout:
        if line.startswith("dolve-server: Parse Server at "):
            url = line.split(" at ", 1)[1].split(" ", 1)[0]
        if line.startswith("dolve-server: Ctrl+C") or time.monotonic() > deadline:
            break
    return proc, url


def stop_served(proc, data):
    """Ctrl+C, as a player ends make server; then nothing of it may be left. Whether it ended by it."""
    proc.send_signal(signal.SIGINT)
    try:
        proc.wait(60)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    ended = proc.returncode == 0
    deadline = time.monotonic() + 10
    while processes_in(data) and time.monotonic() < deadline:
        time.sleep(0.2)
    for pid in processes_in(data):
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGKILL)
    return ended


def identity_at(url):
    status, answer = Rest(url).request("POST", "/functions/server", {})
    return answer.get("result", {}).get("server") if status == 200 else None


def fourth_mode(servers, dolve, fourth, work):
    """A mode added as one row of the table (the build dolve-fourth-mode) is played from the menu
    to its results and ranks on its own board. The server's boards are those of the builds it
    replays: none knew that board until the build with the row was accepted."""
    rest = Rest(servers.url)
    probe = rest.sign_up("fourth-mode-probe")["sessionToken"]
    status, answer = rest.call("leaderboard", {"board": SHORT, "scope": "all"}, probe)
    check(status == 400 and "unknown leaderboard" in answer.get("error", ""),
          "a board no accepted build plays is unknown to the server (%s)" % answer)
    servers.accept_build(fourth)
    servers.stop_parse()
    servers.start_parse(same_port=True)
    game = Game(fourth, os.path.join(work, "fourth"), servers.url, seed=4004, scene="menu")
    try:
        game.run("wait 1500")  # the menu's buttons in place
        check("SHORT MODE" in game.texts(), "the menu offers the fourth mode")
        start_mode(game, "SHORT MODE")
        score = play_moves_round(game, scene="dolve-short", results="gamescore-short")
        state = game.sync()
        check(state["scene"] == "gamescore-short" and str(score) in game.texts(state),
              "its round ends on its own results screen, with its score (%d)" % score)
        session, name = account_of(game.data_dir, servers.url)
        status, answer = rest.call("leaderboard", {"board": SHORT, "scope": "all"}, session)
        me = answer.get("result", {}).get("me") or {}
        check(status == 200 and me.get("name") == name and me.get("value") == score and me.get("rank") == 1,
              "and it ranks on the fourth mode's board (%s)" % answer)
        status, answer = rest.call("leaderboard", {"board": MOVES, "scope": "all"}, session)
        check(status == 200 and not answer["result"].get("me"), "and on no other board")
    finally:
        check(game.quit() == 0, "the game with a fourth mode ended cleanly")
        servers.accept_build(dolve)
        servers.stop_parse()
        servers.start_parse(same_port=True)


def make_server(work):
    """make server's way: both servers on loopback as an unprivileged user (when run as root),
    the address printed, the master key in a file only that user reads, and Ctrl+C stops both.
    Started again, it is at the address it had, the same server; PORT=N puts it on N."""
    data = os.path.join(work, "served")
    proc, url = served(data)
    try:
        check(bool(url) and url.startswith("http://127.0.0.1:"), "make server prints its loopback address (%s)" % url)
        status = Rest(url).request("POST", "/users", {"authData": {"anonymous": {"id": "served-device-0001"}}})[0] \
            if url else 0
        check(status in (200, 201), "and answers there")
        identity = identity_at(url) if url else None
        check(bool(identity), "and says which server it is (%s)" % identity)
        running = processes_in(data)
        check(len(running) >= 2, "PostgreSQL and Parse Server run (%d processes)" % len(running))
        check(not any(b"postgres://" in command_line(pid) for pid in running),
              "no command line, which every user can read, holds the database's password")
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody").pw_uid
            check(bool(running) and set(running.values()) == {nobody}, "run as root, both run as nobody")
        key = os.stat(os.path.join(data, "parse", "master.key"))
        check(key.st_mode & 0o777 == 0o600, "the master key is readable by its owner only")
    finally:
        check(stop_served(proc, data), "Ctrl+C ends make server")
    check(not processes_in(data), "and both servers are gone")
    proc, again = served(data)
    try:
        check(again == url, "started again, make server is at the address it had (%s)" % again)
        check(bool(again) and identity_at(again) == identity, "and is the same server")
    finally:
        stop_served(proc, data)
    port = cluster.free_port()
    proc, given = served(data, port)
    try:
        check(given == "http://127.0.0.1:%d/parse" % port, "make server PORT=%d is there (%s)" % (port, given))
        check(bool(given) and identity_at(given) == identity, "still the same server")
    finally:
        stop_served(proc, data)

def attacks(servers, dolve, work, honest):
    """What a client can try by hand; each is refused and changes nothing. honest is a real
    round's (record, score, session)."""
    rest = Rest(servers.url)
    mallory = rest.sign_up("mallory-device-0001")
    alice = rest.sign_up("alice-device-00001")
    mt, at = mallory["sessionToken"], alice["sessionToken"]
    record, score, _ = honest

    def own_round(token, name):
        """An honest round of the account's own, on a ticket it was issued: (record, score)."""
        event = round_on_ticket(dolve, os.path.join(work, name), tickets_for(Rest(servers.url), token)[0])
        return event["record"], event["value"]

    alice_record, alice_score = own_round(at, "alice")
    check(rest.call("submitScore", {"board": MOVES, "value": alice_score, "key": "alice-first-1",
                                    "record": alice_record}, at)[0] == 200, "an honest submission is kept")
    unlocks_of = lambda u: servers.psql(  # noqa: E731
        'SELECT achievement FROM "Unlock" WHERE "user" = \'%s\' ORDER BY achievement' % u).split()
    # An unlock counts only as the server's rounds show it: one a kept round's replay earned, or
    # as many games as it asks for; a share happens outside the server, which takes it as sent.
    alice_earned = servers.psql('SELECT record->\'earned\' FROM "Score" WHERE "user" = \'%s\'' % alice["objectId"])
    alice_earned = json.loads(alice_earned.strip() or "[]")
    nora = rest.sign_up("nora-device-000001")
    unearned = sorted({"CgkDolveAchv%04d" % n for n in range(2, 8)} - set(alice_earned))
    cases = [
        ("the first game, by an account with no round", nora, FIRSTGAME, False),
        ("a combo, by an account with no round", nora, "CgkDolveAchv0002", False),
        ("25 games, by an account with no round", nora, "CgkDolveAchv0008", False),
        ("the share", nora, "CgkDolveAchv0011", True),
        ("the first game, with a kept round", alice, FIRSTGAME, True),
        ("100 games, with one kept round", alice, "CgkDolveAchv0010", False),
    ] + [("%s, which the kept round earned" % a, alice, a, True) for a in alice_earned if a != FIRSTGAME] \
      + [("%s, which the kept round did not earn" % a, alice, a, False) for a in unearned[:2]]
    check(FIRSTGAME in alice_earned,
          "the server keeps what the replay showed the round earned (%s)" % alice_earned)
    for what, who, achievement, kept in cases:
        before = unlocks_of(who["objectId"])
        status, body = rest.call("unlock", {"id": achievement, "key": "unlock-%s" % achievement}, who["sessionToken"])
        after = unlocks_of(who["objectId"])
        if kept:
            check(status == 200 and achievement in after, "an unlock counts: %s (%d)" % (what, status))
        else:
            check(status == 400 and after == before, "refused, and nothing kept: %s (%d %s)"
                  % (what, status, body.get("error", "")))

    count = lambda: int(servers.psql('SELECT COUNT(*) FROM "Score"').strip())  # noqa: E731
    best = lambda u: servers.psql(  # noqa: E731
        'SELECT value FROM "Best" WHERE "user" = \'%s\' AND period = \'all\' AND board = \'%s\'' % (u, MOVES)).strip()
    name = lambda u: servers.psql('SELECT "displayName" FROM "_User" WHERE "objectId" = \'%s\'' % u).strip()  # noqa
    alice_name = name(alice["objectId"])

    cases = [
        ("a made-up session token", lambda: rest.call("submitScore", {"board": MOVES, "value": 5, "key": "forged-000"},
                                                      "r:" + "0" * 32)),
        ("no session at all", lambda: rest.call("submitScore", {"board": MOVES, "value": 5, "key": "nosession1"}, None)),
        ("a direct REST write to Score", lambda: rest.request("POST", "/classes/Score",
                                                              {"user": {"__type": "Pointer", "className": "_User",
                                                                        "objectId": mallory["objectId"]},
                                                               "board": MOVES, "value": 2025}, token=mt)),
        ("a direct REST read of Score", lambda: rest.request("GET", "/classes/Score", token=mt)),
        ("a direct REST write to Best", lambda: rest.request("POST", "/classes/Best", {"value": 1}, token=mt)),
        ("a new class", lambda: rest.request("POST", "/classes/Cheat", {"value": 1}, token=mt)),
        ("reading the users", lambda: rest.request("GET", "/users", token=mt)),
        ("another user's account, with one's own token",
         lambda: rest.request("PUT", "/users/" + alice["objectId"], {"displayName": "pwned"}, token=mt)),
        ("one's own name, around the check", lambda: rest.request("PUT", "/users/" + mallory["objectId"],
                                                                    {"displayName": "<b>x</b>"}, token=mt)),
        ("a score of 10^12", lambda: rest.call("submitScore", {"board": MOVES, "value": 10**12, "key": "huge-score"}, mt)),
        ("a score above the moves bound", lambda: rest.call("submitScore", {"board": MOVES, "value": 2026, "key": "over-2026"}, mt)),
        ("a negative score", lambda: rest.call("submitScore", {"board": TIMED, "value": -1, "key": "negative1"}, mt)),
        ("a fractional score", lambda: rest.call("submitScore", {"board": TIMED, "value": 10.5, "key": "fraction1"}, mt)),
        ("a score as text", lambda: rest.call("submitScore", {"board": TIMED, "value": "10", "key": "astext001"}, mt)),
        ("speed level 0", lambda: rest.call("submitScore", {"board": SPEED, "value": 0, "key": "level0000"}, mt)),
        ("an unknown board", lambda: rest.call("submitScore", {"board": "CgkDolveBoard999", "value": 5, "key": "badboard1"}, mt)),
        ("a submission without a key", lambda: rest.call("submitScore", {"board": MOVES, "value": 5}, mt)),
        ("an unknown achievement", lambda: rest.call("unlock", {"id": "CgkDolveAchv0099"}, mt)),
        ("a name of 10 KB", lambda: rest.call("rename", {"name": "A" * 10240}, mt)),
        ("a name of 21 characters", lambda: rest.call("rename", {"name": "B" * 21}, mt)),
        ("a name with HTML", lambda: rest.call("rename", {"name": "<script>x</script>"}, mt)),
        ("a name with a control character", lambda: rest.call("rename", {"name": "Eve\u0007"}, mt)),
        ("a name with a right-to-left override", lambda: rest.call("rename", {"name": "Eve\u202e"}, mt)),
        ("an empty name", lambda: rest.call("rename", {"name": "   "}, mt)),
        ("a malformed JSON body", lambda: rest.request("POST", "/functions/submitScore", raw=b'{"board": "CgkDolveBoard001", "value": 5',
                                                      token=mt)),
        ("a body that is not an object", lambda: rest.request("POST", "/functions/submitScore", raw=b'[1, 2, 3]', token=mt)),
        ("a made-up transfer code", lambda: rest.call("redeemTransfer", {"code": "ABCDEFGH"}, None)),
    ]
    for what, attempt in cases:
        before = (count(), best(mallory["objectId"]), name(mallory["objectId"]), name(alice["objectId"]))
        status, body = attempt()
        after = (count(), best(mallory["objectId"]), name(mallory["objectId"]), name(alice["objectId"]))
        check(status >= 400 and "result" not in body, "refused: %s (%d %s)" % (what, status, body.get("error", "")))
        check(before == after, "and nothing changed: %s" % what)

    # One's own rows only: a user named in the parameters is not listened to.
    alice_scores = int(servers.psql('SELECT COUNT(*) FROM "Score" WHERE "user" = \'%s\'' % alice["objectId"]).strip())
    mallory_record, mallory_score = own_round(mt, "mallory")
    status, _ = rest.call("submitScore", {"board": MOVES, "value": mallory_score, "key": "as-alice-01",
                                          "record": mallory_record, "user": alice["objectId"]}, mt)
    check(status == 200 and best(mallory["objectId"]) == str(mallory_score) and alice_scores == int(servers.psql(
        'SELECT COUNT(*) FROM "Score" WHERE "user" = \'%s\'' % alice["objectId"]).strip()),
          "a score sent naming another user lands on the sender")
    check(name(alice["objectId"]) == alice_name, "Alice's name is hers")
    # The same submission twice counts once.
    n = count()
    again_record, again_score = own_round(mt, "mallory-2")
    first = rest.call("submitScore", {"board": MOVES, "value": again_score, "key": "same-key-01",
                                      "record": again_record}, mt)
    second = rest.call("submitScore", {"board": MOVES, "value": again_score, "key": "same-key-01",
                                       "record": again_record}, mt)
    check(first[1].get("result", {}).get("duplicate") is False and second[1].get("result", {}).get("duplicate") is True
          and count() == n + 1, "a key sent twice is kept once")

    # 1,000 submissions in a second from one player: the rate limiter lets a minute's share in.
    flood = rest.sign_up("flood-device-00001")["sessionToken"]
    flood_record, flood_score = own_round(flood, "flood")
    n = count()

    def submit(i):
        status, body = rest.call("submitScore", {"board": MOVES, "value": flood_score, "key": "flood-%06d" % i,
                                                 "record": flood_record}, flood)
        return status, "too many calls" in body.get("error", "")

    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(50) as pool:
        answers = list(pool.map(submit, range(1000)))
    took = time.monotonic() - start
    heard = sum(1 for _, limited in answers if not limited)
    kept = sum(1 for status, _ in answers if status == 200)
    check(heard <= 30 and kept == 1,
          "of 1,000 submissions in %.1f s, %d heard (at most 30 a minute) and %d kept (its ticket's one)"
          % (took, heard, kept))
    check(count() == n + kept, "and exactly those are in the table")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dolve", default="build/dolve")
    parser.add_argument("--site", default="build-web", help="the page (make web)")
    parser.add_argument("--record-edit", default="build/tests/server/record_edit")
    parser.add_argument("--fourth-mode", default="build/dolve-fourth-mode", help="the game with a fourth mode")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    parser.add_argument("--only-attacks", action="store_true",
                        help="only an honest round and the attacks (no page, no window, no make server)")
    args = parser.parse_args()
    dolve = os.path.abspath(args.dolve)
    work = tempfile.mkdtemp(prefix="dolve-server-test-")
    # The servers run as an unprivileged user when this runs as root: it must reach its folder.
    os.chmod(work, 0o711)
    servers = cluster.Servers(os.path.join(work, "server"))
    # The server plays every score's round again with the build under test.
    servers.accept_build(dolve)

    def on_signal(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, on_signal)
    try:
        servers.start()
        print("server at " + servers.url, flush=True)
        if not args.only_attacks:
            data_a = two_devices(servers, dolve, work)
            watched_from_rows(servers, dolve, args.site, work, check, account_of)
            server_restarts(servers, dolve, work)
            transfer(servers, dolve, work, data_a)
            rename_in_settings(servers, dolve, data_a, os.path.join(work, "b"))
            long_name_on_page(servers, args.site)
            page_and_window(servers, dolve, args.site, work)
            page_offline(servers, args.site)
            window_sends_the_queue(servers, dolve, work)
            silent_server(dolve, args.site, work)
            untrusted_certificate(dolve, work)
            week_starts()
            make_server(work)
            page_round(servers, args.site, check)
            fourth_mode(servers, dolve, os.path.abspath(args.fourth_mode), work)
            resumed_round(servers, dolve, work, check)
        record_edit = os.path.abspath(args.record_edit)
        honest = replayed_rounds(servers, dolve, record_edit, work, check)
        own_rounds(servers, dolve, record_edit, work, honest, check)
        day_board(servers, dolve, work, check)
        if not args.only_attacks:
            day_games(servers, dolve, work, check)
            day_on_page(servers, args.site, check)
        attacks(servers, dolve, work, honest)
        played = attacked.Rounds(servers, dolve, work)
        attacked.poisoned_records(servers, played, record_edit, check)
        attacked.limits_spelled_around(servers, check)
        attacked.limits_across_processes(servers, check)
        attacked.sessions_across_processes(servers, check)
        attacked.hand_made_rows(servers, check)
        attacked.odd_bodies(servers, check)
        attacked.logs_hold_no_input(servers, honest, check)
        attacked.query_plans(servers, check)
        attacked.replayers_apart(servers, played, check)
        attacked.honest_beside_floods(servers, played, record_edit, check)
        attacked.killed_under_load(servers, played, check)
    finally:
        servers.stop()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    print("%d checks passed, %d failed" % (len(passed), len(failures)))
    if failures:
        print("failed:\n  " + "\n  ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
