"""Watching a round from a leaderboard row: one game plays a round of each mode on the server,
dumped before each move; another, on a data folder of its own, opens the leaderboards, taps WATCH
on the first game's row of each board and watches the round the server kept to its end. At every
one of those moments the watched round shows exactly the original's objects, and watching
changes no file of the watcher's data folder. The page, on the same server, watches the moves
round from its row too."""

import os

from game import Game, paint_dead_board, start_mode
from page_game import PageGame, web_test
from rounds import edge_move

# The game screen, the board's title in the leaderboard view and how many moves the player makes
# at most (a timed or speed round then runs out by itself; a moves round ends on its own count,
# mixes aside, well before).
MODES = [("MOVES MODE", "dolve", "MOVES", 150), ("TIMED MODE", "dolve-timed", "TIMED", 30),
         ("SPEED MODE", "dolve-speed", "SPEED", 20)]
# What the watch draws over the round: its bar's labels.
WATCH_LABELS = {"CLOSE", "1x", "2x", "4x", "PAUSE", "PLAY", "END"}


def play_dumped(game, scene, moves):
    """Plays the round on screen as the simple player does; returns (time, objects) of the
    screen before every move, and the round's score."""
    moments = []
    game.run("wait 1500")
    for _ in range(moves):
        state = game.dump()
        if state["scene"] != scene:
            break
        if paint_dead_board(game, state):
            continue
        move = edge_move(state)
        if not move:
            game.run("wait 500")
            continue
        moments.append((state["time"], state["objects"]))
        game.run(move)
        game.run("wait 700")
    for _ in range(200):
        state = game.dump()
        if state["scene"].startswith("gamescore"):
            break
        if state["scene"].startswith("achievement"):
            game.tap_text(state, "CLOSE")
        game.run("wait 1000")
    submitted = game.events(state, "submitScore")
    if not state["scene"].startswith("gamescore") or not submitted:
        raise RuntimeError("the %s round did not reach its results with a score (at %s)" % (scene, state["scene"]))
    return moments, submitted[-1]["value"]


def folder_files(folder):
    """Every file of a data folder with its bytes (the lock a running game holds aside)."""
    out = {}
    for root, _, files in os.walk(folder):
        for f in files:
            if f != "dolve.lock":
                with open(os.path.join(root, f), "rb") as fh:
                    out[os.path.relpath(os.path.join(root, f), folder)] = fh.read()
    return out


def names(text, name):
    """Whether a row's text shows name: whole, or cut at a letter with an ellipsis, as a narrow
    screen cuts it before a long score."""
    return text == name or (text.endswith("\u2026") and name.startswith(text[:-1]))


def watch_of_row(player, title, name):
    """Taps WATCH on the row of name under the board titled title in the open leaderboard view,
    scrolling the list until it is in sight; False when the row offers none."""
    for _ in range(6):
        state = player.dump()
        texts = [o for o in state["objects"] if o.get("kind") == "text" and o.get("visible")]
        heads = sorted(o["y"] for o in texts if o["text"] in ("MOVES", "TIMED", "SPEED"))
        top = next((o["y"] for o in texts if o["text"] == title), None)
        if top is None:
            return False
        bottom = min([y for y in heads if y > top] + [1e9])
        rows = [o["y"] for o in texts if top < o["y"] < bottom and names(o["text"], name)]
        buttons = [o for o in texts if o["text"] == "WATCH" and any(abs(o["y"] - y) < 2 for y in rows)]
        if not buttons:
            return False
        button = buttons[0]
        if 150 < button["y"] < state["h"] - 140:
            player.run("tap %r %r" % (button["x"], button["y"]))
            return True
        player.run("wheel %d" % (-300 if button["y"] > 150 else 300))
    return False


def played_to_end(player, speed_key=None, steps=120):
    """Lets the open watch play on (at the speed of speed_key, when given) until its bar says
    END; returns the last dump."""
    if speed_key:
        player.run("key " + speed_key)
    state = player.dump()
    for _ in range(steps):
        if "END" in player.texts(state):
            break
        player.run("wait 1000")
        state = player.dump()
    return state


def watched_on_page(servers, site, name, score, check):
    """The page opens its leaderboards, taps WATCH on name's row of the moves board and watches
    the round to its end at score; closing it brings the board back."""
    with web_test.Session(site) as session:
        page = PageGame(session, servers.url, seed=6116, scene="menu")
        page.run("wait 1500")  # the menu's icons in place
        state = page.dump()
        page.tap_object(state, lambda o: o.get("file") == "button_leaderboard_normal.png")
        for _ in range(60):
            state = page.sync()
            if any(names(t, name) for t in page.texts(state)) and "WATCH" in page.texts(state):
                break
        tapped = watch_of_row(page, "MOVES", name)
        check(tapped, "the page: the moves row of %s offers WATCH" % name)
        if not tapped:
            return
        for _ in range(10):
            state = page.sync()
            if state["scene"] == "dolve":
                break
        check(state["scene"] == "dolve" and "CLOSE" in page.texts(state), "the page: WATCH opens the round (at %s)" % state["scene"])
        state = played_to_end(page, "4")
        check("END" in page.texts(state) and str(score) in page.texts(state),
              "the page: the watched round plays to its end at its score (%d)" % score)
        page.run("key escape")
        page.run("wait 300")
        state = page.dump()
        check("END" not in page.texts(state) and "WATCH" in page.texts(state), "the page: closed, the board is back")


def watched_from_rows(servers, dolve, site, work, check, account_of):
    url = servers.url
    a = Game(dolve, os.path.join(work, "watched-a"), url, seed=4004, scene="menu")
    b = Game(dolve, os.path.join(work, "watched-b"), url, seed=5005, scene="menu")
    try:
        a.run("wait 500")
        a.sync()
        played = []
        for label, scene, title, moves in MODES:
            start_mode(a, label)
            moments, score = play_dumped(a, scene, moves)
            played.append((title, moments, score))
            # The results screen's buttons come in after its score: MENU until the menu shows.
            for _ in range(10):
                state = a.dump()
                if state["scene"] == "menu":
                    break
                a.tap_text(state, "MENU")
                a.run("wait 1500")
            a.sync()
        for _ in range(10):
            a.run("wait 6000")
            a.sync()
        _, name_a = account_of(a.data_dir, url)

        b.run("wait 500")
        b.sync()
        for title, moments, score in played:
            state = b.dump()
            b.tap_object(state, lambda o: o.get("file") == "button_leaderboard_normal.png")
            b.run("wait 300")
            b.sync()
            before = folder_files(b.data_dir)
            tapped = watch_of_row(b, title, name_a)
            check(tapped, "%s: the row of the player who played it offers WATCH" % title)
            if not tapped:
                b.run("key escape")
                continue
            state = b.sync()
            check(state["scene"].startswith("dolve") and "CLOSE" in b.texts(state),
                  "%s: WATCH fetches the round and opens it (at %s)" % (title, state["scene"]))
            same = True
            for time, objects in moments:
                if time < state["time"]:
                    continue
                b.run("wait %r" % (time - state["time"]))
                state = b.dump()
                shown = state["objects"]
                tail = {o.get("text") for o in shown[len(objects):] if o.get("kind") == "text"}
                if state["time"] != time or shown[:len(objects)] != objects or not tail <= WATCH_LABELS:
                    same = False
                    break
            check(same and len(moments) > 5, "%s: the watched round shows the original's objects before each of its %d moves"
                  % (title, len(moments)))
            state = played_to_end(b)
            check("END" in b.texts(state) and str(score) in b.texts(state),
                  "%s: it plays to its end, at the score the server kept (%d)" % (title, score))
            b.run("key escape")
            b.run("wait 300")
            state = b.dump()
            check(not {"CLOSE", "END"} <= set(b.texts(state)) and "WATCH" in b.texts(state),
                  "%s: closed, the leaderboard view is back" % title)
            check(folder_files(b.data_dir) == before, "%s: watching changed no file of the watcher's data folder" % title)
            b.run("key escape")
            b.run("wait 300")
    finally:
        for g in (a, b):
            check(g.quit() == 0, "the game in %s ended cleanly" % os.path.basename(g.data_dir))
    watched_on_page(servers, site, name_a, played[0][2], check)
