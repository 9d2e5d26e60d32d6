"""Scores the server keeps only as their rounds replay: an honest headless round submitted by the
game is kept with the score the server computed, and so is a round played on the page; the same
record edited as a cheater would is refused with the reason, and changes nothing."""

import subprocess
import time

from game import Game, Rest, to_results  # game puts tests/ on the path, for board_moves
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
    game.run("wait 1500")
    for _ in range(120):
        state = game.dump()
        if state["scene"] != "dolve":
            break
        move = edge_move(state)
        game.run(move or "wait 500")
        game.run("wait 700")
    state = to_results(game)
    submitted = game.events(state, "submitScore")
    if not submitted:
        raise RuntimeError("the round reached its results screen without a score")
    return submitted[-1]


def kept_rounds(servers, record):
    """The (value, replayed score) of every kept score whose record is this text."""
    rows = servers.psql('SELECT value, record->>\'score\', record->>\'text\' FROM "Score" '
                        'WHERE record->>\'text\' IS NOT NULL').split("\n")
    return [r.split("|")[:2] for r in rows if record and r.endswith("|" + record)]


def edited(record_edit, record, edit):
    return subprocess.run([record_edit, edit], input=record, capture_output=True, text=True, check=True).stdout.strip()


def replayed_rounds(servers, dolve, record_edit, work, check):
    """Returns an honest round's (record, score), for the other tests to submit."""
    url = servers.url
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
        ("the record a hundred times over", MOVES, record * 100, score, "does not replay"),
        ("a record past the longest a round can be", MOVES, "A" * (300 * 1024), score, "longer than any round"),
        ("a record cut in half", MOVES, record[:len(record) // 2], score, "does not replay"),
        ("an invented touch list", MOVES, edited(record_edit, record, "invent"), score, "does not replay"),
        ("a text that is no record", MOVES, "RFIB" + "QUFBQUFB" * 40, score, "does not take rounds of build"),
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
    return record, score


def page_round(servers, site, check):
    """A moves round played on the page (headless Chromium, the WebAssembly build) is kept by the
    server, whose native build replays it to the page's score."""
    from page_game import PageGame, web_test

    with web_test.Session(site) as session:
        page = PageGame(session, servers.url, seed=8012, scene="dolve")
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
