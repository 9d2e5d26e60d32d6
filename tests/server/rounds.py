"""Scores the server keeps only as their rounds replay: an honest headless round submitted by the
game is kept with the score the server computed, and so are a round closed and carried on at the
next start and a round played on the page; the same record edited as a cheater would is refused
with the reason, and changes nothing. A ranked round is its player's own: it starts from a ticket
the server issued to the account, good once."""

import json
import os
import sqlite3
import subprocess
import time

from game import Game, Rest, kept_server, page_server, paint_dead_board, start_mode, to_results  # game puts tests/ on the path, for board_moves
from board_moves import blocks, group_of, mix_on  # noqa: E402  (tests/board_moves.py)

MOVES, TIMED = "CgkDolveBoard001", "CgkDolveBoard002"


def edge_move(state):
    """The next move of a simple player whose taps land half a unit inside a block's left edge,
    so that a tap moved one unit to the left touches no block: the biggest group of three or
    more, else a mix of two primaries dragged centre to centre, else the biggest group there is."""
    edges = {(o["col"], o["row"]): o["touch"] for o in state["objects"]
             if "col" in o and "touch" in o and o.get("visible")}
    board = blocks(state)
    best = None
    for cell in sorted(board):
        g = group_of(board, cell)
        if cell in edges and (best is None or len(g) > len(best[0])):
            best = (g, cell)

    def tap(cell):
        x0, y0, _, y1 = edges[cell]
        return "tap %r %r" % (x0 + 0.5, (y0 + y1) / 2)

    if best and len(best[0]) >= 3:
        return tap(best[1])
    return mix_on(board) or (tap(best[1]) if best else None)


def play_round(game):
    """Plays a moves round to its results; returns the submitScore event (score and record)."""
    state = play_to_results(game)
    submitted = game.events(state, "submitScore")
    if not submitted:
        raise RuntimeError("the round reached its results screen without a score")
    return submitted[-1]


def play_to_results(game):
    """Plays a moves round to its results screen; returns its dump."""
    game.run("wait 1500")
    for _ in range(120):
        state = game.dump()
        if state["scene"] != "dolve":
            break
        if paint_dead_board(game, state):
            continue
        move = edge_move(state)
        game.run(move or "wait 500")
        game.run("wait 700")
    return to_results(game)


# A server that is never there: a game on it plays with what it holds and sends nothing.
NOWHERE = "http://127.0.0.1:9/parse"


def tickets_for(rest, token, holding=()):
    """The new tickets the server issues to the account of token, or None when it refuses."""
    status, answer = rest.call("tickets", {"holding": list(holding)}, token)
    return answer["result"]["tickets"] if status == 200 else None


def round_on_ticket(dolve, folder, ticket, seed=1):
    """An honest moves round played on ticket by a game that holds it and has no network, its
    submitScore event (score and record); nothing is sent. ticket None: a game with no server."""
    game = Game(dolve, folder, NOWHERE if ticket else None, seed=seed, scene="menu")
    try:
        game.run("wait 500")
        game.dump()  # the game is up, its store open
        if ticket:
            with sqlite3.connect(os.path.join(folder, "services.db")) as db:
                db.execute("INSERT INTO online_tickets (server, id, seed, expires) VALUES (?, ?, ?, ?)",
                           (NOWHERE, ticket["id"], ticket["seed"], ticket["expiresAtMs"]))
        start_mode(game, "MOVES MODE")
        return play_round(game)
    finally:
        game.quit()


def kept_rounds(servers, record):
    """The (value, replayed score) of every kept score whose record is this text."""
    rows = servers.psql('SELECT value, record->>\'score\', record->>\'text\' FROM "Score" '
                        'WHERE record->>\'text\' IS NOT NULL').split("\n")
    return [r.split("|")[:2] for r in rows if record and r.endswith("|" + record)]


def page_tickets(page, url):
    """The tickets the page holds for the server (its online.json)."""
    text = page.browser.evaluate("dolve.readFile('/data/online.json')")
    kept = json.loads(text or "{}")
    return kept.get(page_server(kept, url), {}).get("tickets", [])


def edited(record_edit, record, edit):
    return subprocess.run([record_edit, edit], input=record, capture_output=True, text=True, check=True).stdout.strip()


def replayed_rounds(servers, dolve, record_edit, work, check):
    """Returns an honest round's (record, score), for the other tests to submit."""
    url = servers.url
    # A scripted game on a server starts with its tickets in hand: the round it opens at once ranks.
    game = Game(dolve, work + "/honest", url, seed=8011)
    try:
        event = play_round(game)
        game.sync()
        game.run("wait 1000")
        game.sync()
    finally:
        check(game.quit() == 0, "the honest round's game ended cleanly")
    record, score = event.get("record", ""), event["value"]
    check(len(record) > 0, "the score was submitted with its round's record (%d characters)" % len(record))
    check(score > 0, "the honest round scored (%d)" % score)
    kept = kept_rounds(servers, record)
    check(kept == [[str(score), str(score)]],
          "an honest round played headless is kept once, with the score its replay computed (%s)" % kept)

    rest = Rest(url)
    eve = rest.sign_up("eve-device-0000001")["sessionToken"]
    count = lambda: int(servers.psql('SELECT COUNT(*) FROM "Score"').strip())  # noqa: E731
    cases = [
        ("its score raised by one (record and claim)", MOVES, edited(record_edit, record, "score+1"), score + 1,
         "does not replay"),
        ("the honest record, the claim raised by one", MOVES, record, score + 1, "its record scores %d" % score),
        ("a tap moved by one unit", MOVES, edited(record_edit, record, "move-tap"), score, "does not replay"),
        ("a tap removed", MOVES, edited(record_edit, record, "drop-tap"), score, "does not replay"),
        ("a moves round sent to the timed board", TIMED, record, score, "a moves round, not timed"),
        ("a moves round claimed as a timed one", TIMED, edited(record_edit, record, "mode=timed"), score,
         "does not replay"),
        ("the record a hundred times over (as often as fits the longest record)", MOVES,
         record * min(100, 128 * 1024 // len(record)), score, "does not replay"),
        ("a record past the longest a round can be", MOVES, "A" * (300 * 1024), score, "longer than any round"),
        ("a record just past the longest a round needs", MOVES, "A" * (128 * 1024 + 1), score, "longer than any round"),
        ("a record cut in half", MOVES, record[:len(record) // 2], score, "does not replay"),
        ("an invented touch list", MOVES, edited(record_edit, record, "invent"), score, "does not replay"),
        ("a text that is no record", MOVES, "RFIC" + "QUFBQUFB" * 40, score, "does not take rounds of build"),
        ("a record of a build the server keeps no replayer of", MOVES,
         edited(record_edit, record, "build=0.0.0+000000000000"), score, "does not take rounds of build 0.0.0+0"),
        ("no record at all", MOVES, None, score, "no record"),
    ]
    for i, (what, board, text, value, why) in enumerate(cases):
        before = count()
        body = {"board": board, "value": value, "key": "edited-%04d" % i}
        if text is not None:
            body["record"] = text
        status, answer = rest.call("submitScore", body, eve)
        error = answer.get("error", "")
        check(status == 400 and why in error, "refused: %s (%d %s)" % (what, status, error[:120]))
        check(count() == before, "and nothing kept: %s" % what)
    with sqlite3.connect(os.path.join(work, "honest", "services.db")) as db:
        server = kept_server(db, url)
        session = db.execute("SELECT session FROM online_account WHERE server = ?", (server,)).fetchone()[0]
        held = db.execute("SELECT COUNT(*) FROM online_tickets WHERE server = ?", (server,)).fetchone()[0]
    check(held == 20, "the game tops its hand of tickets up to twenty after the round (%d)" % held)
    return record, score, session


def own_rounds(servers, dolve, record_edit, work, honest, check):
    """A leaderboard place is the player's own: a copied, replayed-twice, backdated or
    seed-shopped record gains none, and neither does a round on a ticket past its time."""
    rest = Rest(servers.url)
    record, score, owner = honest
    count = lambda: int(servers.psql('SELECT COUNT(*) FROM "Score"').strip())  # noqa: E731

    def bests(user):
        return servers.psql('SELECT period, value FROM "Best" WHERE "user" = \'%s\' ORDER BY period' % user).split()

    def submit(token, text, value, key, why):
        before = count()
        status, answer = rest.call("submitScore", {"board": MOVES, "value": value, "key": key, "record": text}, token)
        error = answer.get("error", "")
        return status == 400 and why in error and count() == before, "%d %s" % (status, error[:100])

    # How the server hands tickets out: twenty in hand, sixty an hour at most.
    ivy = rest.sign_up("ivy-device-00000001")
    first = tickets_for(rest, ivy["sessionToken"])
    check(first is not None and len(first) == 20 and len({t["id"] for t in first}) == 20,
          "a new account is given twenty tickets, each its own")
    again = tickets_for(rest, ivy["sessionToken"], [t["id"] for t in first])
    check(again == [], "and no more while it holds them (%s)" % again)
    lent = tickets_for(rest, rest.sign_up("jay-device-00000001")["sessionToken"], [t["id"] for t in first])
    check(lent is not None and len(lent) == 20, "another account's tickets do not fill a hand")
    hour = [len(tickets_for(rest, ivy["sessionToken"]) or []) for _ in range(3)]
    check(hour == [20, 20, 0], "an account that lets its tickets go gets sixty an hour, no more (%s)" % hour)
    week = servers.psql('SELECT DISTINCT week FROM "Ticket" WHERE "user" = \'%s\'' % ivy["objectId"]).split()
    check(len(week) == 1 and week[0].startswith("w"), "a ticket is of the week it was issued in (%s)" % week)
    refused = [rest.call("tickets", {"holding": h}, ivy["sessionToken"])[0] for h in ("x", ["a/b"], ["T"] * 41)]
    check(refused == [400, 400, 400], "a hand that is no list of ticket ids is refused (%s)" % refused)

    # Copied: another account sends the honest round, kept already.
    eve = rest.sign_up("eve-device-0000001")
    ok, said = submit(eve["sessionToken"], record, score, "copied-0001", "issued to another player")
    check(ok and bests(eve["objectId"]) == [], "a copied record is refused and gains no place (%s)" % said)
    # Replayed twice: its own account sends it again under a new key.
    owner_scores = lambda: servers.psql('SELECT COUNT(*) FROM "Score" s JOIN "_Session" x ON x."user" = s."user" '  # noqa
                                        'WHERE x."sessionToken" = \'%s\'' % owner).strip()
    before = owner_scores()
    ok, said = submit(owner, record, score, "again-00001", "has been used")
    check(ok and owner_scores() == before, "a record sent again under a new key is refused (%s)" % said)

    # Backdated: a round counts in its ticket's week, whatever its clock or the day it is sent.
    dora = rest.sign_up("dora-device-000001")
    ticket = tickets_for(rest, dora["sessionToken"])[0]
    servers.psql('UPDATE "Ticket" SET week = \'w2026-12-21\' WHERE "objectId" = \'%s\'' % ticket["id"])
    event = round_on_ticket(dolve, os.path.join(work, "dora"), ticket, seed=0)
    status, _ = rest.call("submitScore", {"board": MOVES, "value": event["value"], "key": "dora-00001",
                                          "record": event["record"]}, dora["sessionToken"])
    got = bests(dora["objectId"])
    check(status == 200 and got == ["all|%d" % event["value"], "w2026-12-21|%d" % event["value"]],
          "a round on last week's ticket, its clock at 1970, ranks in last week only (%s)" % got)
    unticketed = round_on_ticket(dolve, os.path.join(work, "dora-1970"), None, seed=0)
    ok, said = submit(dora["sessionToken"], unticketed["record"], unticketed["value"], "dora-00002", "without a ticket")
    check(ok, "a round dated 1970 without a ticket is refused (%s)" % said)

    # Seed-shopped: a bot plays boards of its own choosing offline and sends the best.
    shop = [round_on_ticket(dolve, os.path.join(work, "shop-%d" % n), None, seed=n * 1000) for n in (1, 2, 3)]
    best = max(shop, key=lambda e: e["value"])
    ok, said = submit(dora["sessionToken"], best["record"], best["value"], "shop-000001", "without a ticket")
    check(ok, "the best of boards chosen offline is refused (%s)" % said)
    unused = tickets_for(rest, dora["sessionToken"], [])
    claimed = edited(record_edit, best["record"], "ticket=" + unused[0]["id"])
    ok, said = submit(dora["sessionToken"], claimed, best["value"], "shop-000002", "not played on its ticket's board")
    check(ok, "and so is that round claimed for an unused ticket of the account (%s)" % said)
    check(bests(dora["objectId"]) == got, "seed shopping gains no place")

    # A ticket is good for a bounded time.
    late = unused[1]
    servers.psql('UPDATE "Ticket" SET "expiresAt" = now() - interval \'1 minute\' WHERE "objectId" = \'%s\'' % late["id"])
    event = round_on_ticket(dolve, os.path.join(work, "dora-late"), late, seed=2)
    ok, said = submit(dora["sessionToken"], event["record"], event["value"], "late-000001", "expired")
    check(ok, "a round on an expired ticket is refused (%s)" % said)


def resumed_round(servers, dolve, work, check):
    """A moves round closed after four moves and carried on at the next start is kept by the
    server with the score its replay of the two runs computes."""
    url = servers.url
    first = Game(dolve, work + "/resumed", url, seed=8013)
    try:
        first.run("wait 1500")
        for _ in range(4):
            first.run(edge_move(first.dump()))
            first.run("wait 700")
    finally:
        check(first.quit() == 0, "the first run of the resumed round ended cleanly")
    # The player has been through the tutorial: the next start opens the menu.
    records_path = os.path.join(work, "resumed", "records.json")
    with open(records_path) as f:
        records = json.load(f)
    records["tutorialComplete"] = True
    with open(records_path, "w") as f:
        json.dump(records, f)
    game = Game(dolve, work + "/resumed", url, seed=9013, scene=None)
    try:
        game.run("wait 1500")
        check(game.tap_text(game.dump(), "CONTINUE"), "the next start offers the kept round")
        game.run("wait 1500")
        check(game.tap_text(game.dump(), "RESUME"), "which opens paused")
        event = play_round(game)
        game.sync()
        game.run("wait 1000")
        game.sync()
    finally:
        check(game.quit() == 0, "the resumed round's game ended cleanly")
    record, score = event.get("record", ""), event["value"]
    check(len(record) > 0 and score > 0, "the resumed round is submitted with its record (%d characters, score %d)"
          % (len(record), score))
    kept = kept_rounds(servers, record)
    check(kept == [[str(score), str(score)]], "the server's replay of the resumed round scores it (%s)" % kept)


def page_round(servers, site, check):
    """A moves round played on the page (headless Chromium, the WebAssembly build) is kept by the
    server, whose native build replays it to the page's score."""
    from page_game import PageGame, web_test

    with web_test.Session(site) as session:
        page = PageGame(session, servers.url, seed=8012, scene="menu")
        deadline = time.monotonic() + 30
        while not page_tickets(page, servers.url) and time.monotonic() < deadline:
            page.sync()
        held = page_tickets(page, servers.url)
        check(len(held) == 20, "the page keeps twenty tickets in hand (%d)" % len(held))
        start_mode(page, "MOVES MODE")
        event = play_round(page)
        record, score = event.get("record", ""), event["value"]
        check(len(record) > 0 and score > 0, "the page's round is submitted with its record (%d characters, score %d)"
              % (len(record), score))
        deadline = time.monotonic() + 30
        while not kept_rounds(servers, record) and time.monotonic() < deadline:
            page.sync()
        kept = kept_rounds(servers, record)
        check(kept == [[str(score), str(score)]],
              "the server's replay of the page's round scores what the page did (%s)" % kept)
