"""The board in a game's dump (native or the page's, the same format) and the moves the tests
play on it, for the page test and the server test."""

PRIMARIES = ("red", "yellow", "blue")


def blocks(state):
    """The board of a dump: (col, row) -> (colour name, x, y, width, height)."""
    out = {}
    for o in state["objects"]:
        if "col" in o and "colorname" in o and o.get("visible"):
            out[(o["col"], o["row"])] = (o["colorname"], o["x"], o["y"], o["width"], o["height"])
    return out


def group_of(board, start):
    """The cells of the one-colour group holding start."""
    colour = board[start][0]
    seen, todo = {start}, [start]
    while todo:
        c, r = todo.pop()
        for n in ((c + 1, r), (c - 1, r), (c, r + 1), (c, r - 1)):
            if n in board and n not in seen and board[n][0] == colour:
                seen.add(n)
                todo.append(n)
    return seen


def tap_on(board):
    """A tap on the biggest group of three or more (the first of equals), or None."""
    best = None
    for cell in sorted(board):
        g = group_of(board, cell)
        if len(g) >= 3 and (best is None or len(g) > len(best[0])):
            best = (g, cell)
    return "tap %g %g" % (board[best[1]][1], board[best[1]][2]) if best else None


def mix_on(board):
    """A drag of one primary onto a different primary beside it, or None."""
    for (c, r), (colour, x, y, _, _) in sorted(board.items()):
        if colour not in PRIMARIES:
            continue
        for n in ((c + 1, r), (c, r + 1)):
            if n in board and board[n][0] in PRIMARIES and board[n][0] != colour:
                return "drag %g %g %g %g 300" % (x, y, board[n][1], board[n][2])
    return None


def paint_on(board):
    """A block to paint and the colour that opens a dead board: a block between two of one
    colour takes theirs (a group of three), else one beside a primary takes another primary
    (a mix); None for an empty board."""
    near = lambda c, r: [n for n in ((c + 1, r), (c - 1, r), (c, r + 1), (c, r - 1)) if n in board]  # noqa: E731
    for cell in sorted(board):
        colours = [board[n][0] for n in near(*cell)]
        for colour in colours:
            if colours.count(colour) >= 2 and colour != board[cell][0]:
                return cell, colour
    for cell in sorted(board):
        for n in near(*cell):
            if board[n][0] in PRIMARIES:
                return cell, next(p for p in PRIMARIES if p != board[n][0])
    return None
