"""The day's board: one board a UTC day, the same for every account, on which an account's first
round is its score for the day; its board of today and the days in a row played. The server's
clock is set for these (it starts where the test says), so two days pass in one run."""

import calendar
import os
import sqlite3
import time

from game import Game, Rest, kept_server
from board_moves import blocks  # noqa: E402  (tests/board_moves.py, on the path game puts tests/ on)
from rounds import play_to_results, round_on_ticket, tickets_for

DAILY, MOVES = "CgkDolveDaily001", "CgkDolveBoard001"
DAY = 24 * 3600


def day_board(servers, dolve, work, check):
    rest = Rest(servers.url)
    # The headless game's clock starts at its seed's seconds, at most 10^9: a day in 2001.
    first = calendar.timegm((2001, 3, 14, 0, 0, 0))
    second = first + DAY
    played = []

    def restart(at):
        servers.test_clock_ms = at * 1000
        servers.stop_parse()
        servers.start_parse(same_port=True)

    def daily(account):
        status, answer = rest.call("daily", {}, account["sessionToken"])
        return answer.get("result", {}) if status == 200 else {"error": answer.get("error", status)}

    def round_on(board, name, at, seed=None):
        """An honest round of the day's board (its ticket), played with the game's clock at at. The
        game drops a ticket past its time by the computer's clock, so the game's copy is good
        for an hour of this one."""
        ticket = {"id": board["id"], "seed": board["seed"] if seed is None else seed,
                  "expiresAtMs": (time.time() + 3600) * 1000}
        played.append(name)
        return round_on_ticket(dolve, os.path.join(work, "daily-%s-%d" % (name, len(played))), ticket, seed=at)

    def submit(account, event, key, board=DAILY):
        status, answer = rest.call("submitScore", {"board": board, "value": event["value"], "key": key,
                                                   "record": event["record"]}, account["sessionToken"])
        return status, answer.get("result", {}), answer.get("error", "")

    def kept(account):
        return servers.psql('SELECT period, value FROM "Best" WHERE "user" = \'%s\' AND board = \'%s\' ORDER BY period'
                            % (account["objectId"], DAILY)).split()

    def today(account):
        status, answer = rest.call("leaderboard", {"board": DAILY, "scope": "today"}, account["sessionToken"])
        return answer.get("result", {}) if status == 200 else {"error": answer.get("error", status)}

    try:
        restart(first + 9 * 3600)
        ann, ben, cat = (rest.sign_up("daily-%s-device-01" % n) for n in ("ann", "ben", "cat"))
        boards = [daily(a) for a in (ann, ben, cat)]
        check(all(b.get("day") == "d2001-03-14" for b in boards), "the day's board is of the server's day (%s)"
              % [b.get("day") for b in boards])
        check(len({(b.get("board"), b.get("id"), b.get("seed")) for b in boards}) == 1 and boards[0].get("board") == DAILY,
              "and the same board for every account, whose rounds go to %s" % DAILY)
        check([(b.get("played"), b.get("streak")) for b in boards] == [(False, 0)] * 3, "none has played it yet")
        board = boards[0]

        # Both play it; each has its place among today's players.
        ann_round = round_on(board, "ann", first + 10 * 3600)
        ben_round = round_on(board, "ben", first + 11 * 3600)
        status_a, result_a, why_a = submit(ann, ann_round, "daily-ann-0001")
        status_b, result_b, why_b = submit(ben, ben_round, "daily-ben-0001")
        check(status_a == 200 and status_b == 200, "both rounds of the day's board are kept (%s %s)" % (why_a, why_b))
        scores = sorted([ann_round["value"], ben_round["value"]], reverse=True)
        places = {result_a.get("place"), result_b.get("place")}
        check(places == ({1} if scores[0] == scores[1] else {1, 2}) and result_b.get("players") == 2,
              "each is told its place among today's two players (%s, %s)" % (result_a, result_b))
        board_a = today(ann)
        top = [(e.get("value"), e.get("me")) for e in board_a.get("top", [])]
        check(sorted(v for v, _ in top) == sorted(scores) and [v for v, me in top if me] == [ann_round["value"]],
              "TODAY lists both, the player's own row marked (%s)" % top)
        check((board_a.get("me") or {}).get("rank") == result_a.get("place") and board_a.get("streak") == 1,
              "with the player's place and a streak of one day (%s)" % {k: board_a.get(k) for k in ("me", "streak")})
        again = daily(ann)
        check(again.get("played") is True and again.get("place") == result_a.get("place")
              and again.get("id") == board["id"], "the day's board says it is played, and where")
        status, result, _ = submit(ann, ann_round, "daily-ann-0001")
        check(status == 200 and result.get("duplicate") is True and kept(ann) == ["d2001-03-14|%d" % ann_round["value"]],
              "the same submission sent again is the same one")

        # Only the first round of an account counts; every other is refused and changes nothing.
        second_try = round_on(board, "ann", first + 12 * 3600)
        earlier = round_on(board, "cat", first - 3600)
        other_seed = round_on(board, "cat", first + 12 * 3600, seed=(board["seed"] + 1) % 2 ** 32)
        ranked = round_on_ticket(dolve, os.path.join(work, "daily-cat-ranked"),
                                 tickets_for(rest, cat["sessionToken"])[0], seed=first + 12 * 3600)
        cases = [
            ("a second round of the day's board", ann, second_try, "daily-ann-0002", DAILY, "first round only"),
            ("a round begun the day before", cat, earlier, "daily-cat-0001", DAILY, "not played on its board's day"),
            ("a round of another board under the day's ticket", cat, other_seed, "daily-cat-0002", DAILY,
             "not played on its day's board"),
            ("a ranked round sent to the day's board", cat, ranked, "daily-cat-0003", DAILY,
             "not played on a day's board"),
            ("a round of the day's board sent to the moves board", cat, second_try, "daily-cat-0004", MOVES,
             "not issued by this server"),
        ]
        for what, who, event, key, to, why in cases:
            before = (kept(ann), kept(cat), today(ann).get("players"))
            status, _, error = submit(who, event, key, to)
            check(status == 400 and why in error, "refused: %s (%d %s)" % (what, status, error[:100]))
            check((kept(ann), kept(cat), today(ann).get("players")) == before, "and nothing changed: %s" % what)
        for scope in ("all", "week"):
            status, _ = rest.call("leaderboard", {"board": DAILY, "scope": scope}, ann["sessionToken"])
            check(status == 400, "the day's board has no %s scope (%d)" % (scope, status))
        status, _ = rest.call("leaderboard", {"board": MOVES, "scope": "today"}, ann["sessionToken"])
        check(status == 400, "and the other boards no today (%d)" % status)
        late = round_on(board, "cat", first + 23 * 3600)
        dan = rest.sign_up("daily-dan-device-01")
        too_late = round_on(board, "dan", first + 23 * 3600)

        # The next day: a new board; a round of yesterday's sent late counts for yesterday.
        restart(second + 8 * 3600)
        boards = [daily(a) for a in (ann, ben, cat)]
        check(all(b.get("day") == "d2001-03-15" for b in boards) and boards[0].get("id") != board["id"]
              and len({b.get("id") for b in boards}) == 1, "the next day has a board of its own")
        check([(b.get("played"), b.get("streak")) for b in boards] == [(False, 1), (False, 1), (False, 0)],
              "not played yet, yesterday's still counts in the streak (%s)"
              % [(b.get("played"), b.get("streak")) for b in boards])
        status, result, why = submit(cat, late, "daily-cat-0005")
        check(status == 200 and result.get("day") == "d2001-03-14" and kept(cat) == ["d2001-03-14|%d" % late["value"]],
              "a round of yesterday's board sent today counts for yesterday (%s %s)" % (result, why))
        ann_next = round_on(boards[0], "ann", second + 9 * 3600)
        status, result, why = submit(ann, ann_next, "daily-ann-0003")
        check(status == 200 and result.get("place") == 1 and result.get("players") == 1 and result.get("streak") == 2,
              "Ann plays the second day: first of one, two days in a row (%s %s)" % (result, why))
        board_b = today(ben)
        check([e.get("value") for e in board_b.get("top", [])] == [ann_next["value"]] and board_b.get("me") is None
              and board_b.get("streak") == 1, "Ben's TODAY lists Ann alone, and his streak is still one (%s)"
              % {k: board_b.get(k) for k in ("top", "me", "streak")})
        check([daily(a).get("streak") for a in (ann, ben, cat)] == [2, 1, 1], "the streaks: two, one, one")

        # A day missed breaks the streak; a round sent more than a week after its day counts nowhere.
        restart(first + 9 * DAY)
        check([daily(a).get("streak") for a in (ann, ben, cat)] == [0, 0, 0], "a day missed ends every streak")
        status, _, why = submit(dan, too_late, "daily-dan-0001")
        check(status == 400 and "closed" in why and kept(dan) == [],
              "a round of the day's board sent nine days later is refused (%d %s)" % (status, why))
    finally:
        servers.test_clock_ms = None
        servers.stop_parse()
        servers.start_parse(same_port=True)


def colours(state):
    """The board's colours, cell by cell: what two players of one board both see."""
    return {cell: b[0] for cell, b in blocks(state).items()}


def day_button(game, want):
    """Syncs the game on its menu until its day's button says want; whether it did."""
    deadline = time.monotonic() + 20
    while want not in game.texts(game.sync()):
        if time.monotonic() > deadline:
            return False
    return True


def daily_round(game):
    """From the menu, the day's board played to its results: (the board at the start, the
    submitScore events of the round, the results' dump once the server has placed it or 20 s
    have passed)."""
    state = game.dump()
    before = len(game.events(state, "submitScore"))
    label = next(t for t in game.texts(state) if t.startswith("DAILY: ") or t.endswith(": PLAYED"))
    game.tap_text(state, label)
    game.run("wait 2000")
    start = game.dump()
    play_to_results(game)
    results = until_texts(game, lambda texts: any(t.startswith("TODAY #") or t == "PLAYED FOR FUN" for t in texts))
    return start, game.events(results, "submitScore")[before:], results


def until_texts(game, ready, seconds=20):
    deadline = time.monotonic() + seconds
    while True:
        state = game.sync()
        if ready(game.texts(state)) or time.monotonic() > deadline:
            return state


def day_games(servers, dolve, work, check):
    """Two headless games on two data folders play the day's board from the menu, as players do:
    the same board, each its place, the second try not counted, two days in a row, the share."""
    first = calendar.timegm((2001, 4, 2, 0, 0, 0))
    url = servers.url

    def restart(at):
        servers.test_clock_ms = at * 1000
        servers.stop_parse()
        servers.start_parse(same_port=True)

    def day_scores(data_dir):
        session = account_of(data_dir, url)
        user = servers.psql('SELECT "user" FROM "_Session" WHERE "sessionToken" = \'%s\'' % session).strip()
        return servers.psql('SELECT week, value FROM "Score" WHERE "user" = \'%s\' AND board = \'%s\' ORDER BY week'
                            % (user, DAILY)).split()

    def account_of(data_dir, url):
        with sqlite3.connect(os.path.join(data_dir, "services.db")) as db:
            return db.execute("SELECT session FROM online_account WHERE server = ?",
                              (kept_server(db, url),)).fetchone()[0]

    games = []
    try:
        restart(first + 8 * 3600)
        a = Game(dolve, os.path.join(work, "day-a"), url, seed=first + 9 * 3600, scene="menu",
                 options=["--platform", "android"])
        b = Game(dolve, os.path.join(work, "day-b"), url, seed=first + 10 * 3600, scene="menu")
        games += [a, b]
        check(day_button(a, "DAILY: APR 2") and day_button(b, "DAILY: APR 2"),
              "both menus offer the day's board with its date")
        start_a, sent_a, results_a = daily_round(a)
        start_b, sent_b, results_b = daily_round(b)
        check(colours(start_a) == colours(start_b) and len(colours(start_a)) == 42,
              "both games play the same board")
        check([e.get("board") for e in sent_a + sent_b] == [DAILY, DAILY],
              "each round goes to the day's board alone (%s)" % [e.get("board") for e in sent_a + sent_b])
        event_a, event_b = (sent[-1] if sent else {"value": -1} for sent in (sent_a, sent_b))
        place_b = "TODAY #%d OF 2" % (1 if event_b["value"] >= event_a["value"] else 2)
        check("TODAY #1 OF 1" in a.texts(results_a) and "STREAK: 1 DAY" in a.texts(results_a),
              "the first player's results show first of one, one day in a row (%s)" % a.texts(results_a))
        check(place_b in b.texts(results_b), "the second's show %s (%s)" % (place_b, b.texts(results_b)))

        # The share popup's text: the date, the score and the place, nothing of the board.
        a.tap_text(results_a, "SHARE")
        a.run("wait 500")
        shared = [e for e in a.dump()["events"] if e.get("type") == "share"]
        want = "Today's Dolve board, APR 2: %d points, #1 of 1. Can you Dolve better?" % event_a["value"]
        check(bool(shared) and shared[-1]["message"].startswith(want + " "), "the share text is the day's, then the address (%s)"
              % (shared[-1]["message"] if shared else None))
        a.run("share cancelled")
        a.run("wait 300")

        # The second try is for fun: not sent, and the server keeps the first.
        a.tap_text(a.dump(), "MENU")
        a.run("wait 1500")
        check(day_button(a, "APR 2: PLAYED"), "back on the menu the day's board is played")
        _, sent, results = daily_round(a)
        check("PLAYED FOR FUN" in a.texts(results), "a second try says it is for fun (%s)" % a.texts(results)[:8])
        check(sent == [] and day_scores(a.data_dir) == ["d2001-04-02|%d" % event_a["value"]],
              "and is sent nowhere: the server keeps the first round only (%s)" % day_scores(a.data_dir))
        for g in games:
            check(g.quit() == 0, "the game in %s ended cleanly" % os.path.basename(g.data_dir))
        games = []

        # The next day: a new board, and two days in a row.
        restart(first + 24 * 3600 + 8 * 3600)
        a = Game(dolve, a.data_dir, url, seed=first + 24 * 3600 + 9 * 3600, scene="menu")
        games.append(a)
        check(day_button(a, "DAILY: APR 3"), "the next day the menu offers the next day's board")
        start_next, _, results = daily_round(a)
        check(colours(start_next) != colours(start_a), "another board")
        check("TODAY #1 OF 1" in a.texts(results) and "STREAK: 2 DAYS" in a.texts(results),
              "played two days in a row (%s)" % a.texts(results)[:10])
        # The leaderboards view shows today's board first, with the streak.
        a.tap_text(a.dump(), "MENU")
        a.run("wait 1500")
        a.tap_object(a.dump(), lambda o: o.get("file") == "button_leaderboard_normal.png")
        a.run("wait 300")
        state = until_texts(a, lambda texts: "STREAK: 2 DAYS IN A ROW" in texts)
        texts = a.texts(state)
        check("TODAY" in texts and texts.index("TODAY") < texts.index("MOVES") and "STREAK: 2 DAYS IN A ROW" in texts,
              "the leaderboards view shows TODAY first, with two days in a row (%s)" % texts[:14])
        a.run("key escape")
    finally:
        for g in games:
            g.quit()
        servers.test_clock_ms = None
        servers.stop_parse()
        servers.start_parse(same_port=True)


def day_on_page(servers, site, check):
    """The page plays the day's board as the window does: its menu's button, the round, the
    place on its results."""
    from page_game import PageGame, web_test

    first = calendar.timegm((2001, 5, 7, 0, 0, 0))
    servers.test_clock_ms = (first + 8 * 3600) * 1000
    servers.stop_parse()
    servers.start_parse(same_port=True)
    try:
        with web_test.Session(site) as session:
            page = PageGame(session, servers.url, seed=first + 9 * 3600, scene="menu")
            check(day_button(page, "DAILY: MAY 7"), "the page's menu offers the day's board with its date")
            _, sent, results = daily_round(page)
            check([e.get("board") for e in sent] == [DAILY], "the page's round goes to the day's board")
            check("TODAY #1 OF 1" in page.texts(results) and "STREAK: 1 DAY" in page.texts(results),
                  "and its results show its place (%s)" % page.texts(results)[:10])
    finally:
        servers.test_clock_ms = None
        servers.stop_parse()
        servers.start_parse(same_port=True)
