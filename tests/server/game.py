"""A headless game driven line by line through its script on standard input, and a REST client
of the game's server, for the server test and the load test."""

import json
import os
import subprocess
import sys
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from board_moves import blocks, mix_on, paint_on, tap_on  # noqa: E402  (tests/board_moves.py)


def kept_server(db, url):
    """Whom a game keeps the account, queue and tickets of in services.db (db, open): the
    identity of the server that answered at url, or url itself before one did."""
    row = db.execute("SELECT identity FROM online_server WHERE url = ?", (url,)).fetchone()
    return row[0] if row else url


def page_server(kept, url):
    """The same in the page's online.json (kept, read)."""
    return kept.get("servers", {}).get(url, url)


class Player:
    """What a test does on any game that dumps (a native one, or the page): read the texts on
    the screen, tap what shows one."""

    def texts(self, state=None):
        state = state or self.dump()
        return [o["text"] for o in state["objects"] + state.get("popups", []) if o.get("kind") == "text" and o.get("visible")]

    def tap_object(self, state, match):
        for o in state["objects"]:
            if o.get("visible") and match(o):
                self.run("tap %g %g" % (o["x"], o["y"]))
                return True
        return False

    def tap_text(self, state, text):
        """Taps the middle of the visible text (buttons hear a touch on their label)."""
        return self.tap_object(state, lambda o: o.get("kind") == "text" and o.get("text") == text)

    def events(self, state, op):
        return [e for e in state["events"] if e.get("type") == "services" and e.get("op") == op]


class Game(Player):
    """One headless game on its own data folder, talking to the server at url."""

    def __init__(self, dolve, data_dir, url, seed, scene="dolve", size=None, options=()):
        os.makedirs(data_dir, exist_ok=True)
        self.data_dir = data_dir
        args = [dolve, "--headless", "--script", "-", "--data-dir", data_dir, "--seed", str(seed)]
        if size:
            args += ["--size", size]
        if scene:
            args += ["--scene", scene]
        if url:
            args += ["--services-url", url]
        args += list(options)
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True)

    def run(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def dump(self):
        self.run("dump -")
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("the game stopped: " + self.proc.stderr.read())
        return json.loads(line)

    def sync(self):
        """Waits for the server's answers, lets the clock deliver them, and returns once the game
        has done so (a dump is the round trip)."""
        self.run("services sync")
        self.run("wait 300")
        return self.dump()

    def quit(self):
        if self.proc.poll() is None:
            try:
                self.run("quit")
                self.proc.stdin.close()
                self.proc.wait(30)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        return self.proc.returncode


def start_mode(player, label):
    """From the menu, starts the mode of the button label ("MOVES MODE"), through its
    introduction panel when it shows one."""
    player.tap_text(player.dump(), label)
    player.run("wait 1000")
    state = player.dump()
    if state["scene"] == "menu":
        player.tap_object(state, lambda o: o.get("kind") == "text" and o.get("text") == "PLAY" and 0 < o["x"] < 640)
    player.run("wait 1500")
    state = player.dump()
    if not state["scene"].startswith("dolve"):
        raise RuntimeError("%s did not start its round (at %s)" % (label, state["scene"]))
    return state


def paint_dead_board(player, state):
    """A board with no move left waits for a paint while one is in stock: the player taps the
    paint power-up, the colour, then the block. False when there is nothing to paint."""
    texts = player.texts(state)
    target = paint_on(blocks(state))
    if "NO MORE MOVES" not in texts or not target:
        return False
    player.tap_object(state, lambda o: o.get("file") == "powerup_paint.png")
    player.run("wait 600")
    (col, row), colour = target
    player.tap_object(player.dump(), lambda o: o.get("file") == "paint_%s.png" % colour)
    player.run("wait 300")
    cell = blocks(player.dump())[(col, row)]
    player.run("tap %g %g" % (cell[1], cell[2]))
    player.run("wait 1000")
    return True


def next_move(board):
    """A tap on the biggest group of three or more, else a mix of two primaries."""
    return tap_on(board) or mix_on(board)


def to_results(game, results="gamescore"):
    """From a round's end through endgame and any achievement screens to the results screen
    (results, the mode's); returns its dump."""
    for _ in range(20):
        state = game.dump()
        if state["scene"] == results:
            return state
        if state["scene"].startswith("achievement"):
            game.tap_text(state, "CLOSE")
        game.run("wait 1000")
    raise RuntimeError("the round did not reach its results screen (at %s)" % state["scene"])


def play_moves_round(game, max_steps=120, scene="dolve", results="gamescore"):
    """Plays a round of a mode that spends moves (by default the moves mode: its game screen and
    its results screen) to its end; returns the score it submitted."""
    game.run("wait 1500")
    for _ in range(max_steps):
        state = game.dump()
        if state["scene"] != scene:
            break
        move = next_move(blocks(state))
        if move is None:
            if not paint_dead_board(game, state):
                game.run("wait 500")
            continue
        game.run(move)
        game.run("wait 700")
    state = to_results(game, results)
    return [e for e in game.events(state, "submitScore")][-1]["value"]


class Rest:
    """Calls the server as a client would, with or without a session; from address, when given
    (as the proxy on the server's machine passes it on in X-Forwarded-For)."""

    def __init__(self, url, address=None):
        self.url = url
        self.address = address

    def request(self, method, path, body=None, token=None, raw=None, headers=None):
        data = raw if raw is not None else (json.dumps(body).encode() if body is not None else None)
        h = {"X-Parse-Application-Id": "dolve", "Content-Type": "application/json"}
        if token:
            h["X-Parse-Session-Token"] = token
        if self.address:
            h["X-Forwarded-For"] = self.address
        h.update(headers or {})
        req = urllib.request.Request(self.url + path, data=data, method=method, headers=h)
        try:
            with urllib.request.urlopen(req, timeout=30) as r:
                return r.status, json.loads(r.read() or b"{}")
        except urllib.error.HTTPError as e:
            text = e.read()
            try:
                return e.code, json.loads(text)
            except ValueError:
                return e.code, {"raw": text.decode(errors="replace")}

    def sign_up(self, device, address=None):
        """A new device account; from the address a proxy on the server's machine passes on."""
        headers = {"X-Forwarded-For": address} if address else None
        status, j = self.request("POST", "/users", {"authData": {"anonymous": {"id": device}}}, headers=headers)
        if status not in (200, 201):
            raise RuntimeError("sign-up failed: %s" % j)
        return j

    def call(self, fn, params, token):
        return self.request("POST", "/functions/" + fn, params, token=token)
