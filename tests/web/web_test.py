#!/usr/bin/env python3
"""The web build in a real browser: one game, two platforms.

Serves build-web/ on 127.0.0.1 (a free port), opens the page in Debian's headless Chromium at a
phone's size (390 by 844 CSS pixels, pixel ratio 3, touch events) and plays a moves round on
the page's virtual clock by touches sent through the DevTools protocol, choosing each move
from the board it sees, then closes the achievements it earned and reaches the results. The same script then runs in the native headless game, and:

- every dump of the page equals the native one taken at the same line (scenes, clock, events,
  every object), also after a drag the browser cancels and a tap with a second finger put down
  and lifted beside it (which the game must ignore); only the typesetting of texts (a text's measured size, the position of a text
  placed by another's width, the scale of a text shrunk to fit its room, and the box of a group
  holding texts) is the platform's own and
  may differ by a few units;
- the page's screenshot shows the board: at every block, the colour on the page is the colour
  the native screenshot has there;
- a page that is not headless keeps the records in local storage, and reads them back;
- a second tab of the page plays nothing while the first is open, and starts once it is closed.

With --measure it instead prints the page's size (raw and gzip) and the time from the start of
loading to the first frame drawn, for the README and notes; nothing is checked.

Only the standard library; Chromium is spoken to over --remote-debugging-pipe, so no port is
opened for it. The server, the browser and the temporary folders are gone on every exit.
"""

import argparse
import base64
import gzip
import json
import os
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import serve  # noqa: E402  (scripts/serve.py)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from board_moves import blocks, group_of, mix_on, tap_on  # noqa: E402  (tests/board_moves.py)

PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}
FRAME_MS = 1000.0 / 60.0
# A text's size comes from the platform's font engine (SDL_ttf or the browser); content units.
TEXT_TOLERANCE = 4.0
# A text shrunk to fit its room is scaled by its measured width: a little apart too.
TEXT_SCALE_TOLERANCE = 0.02
# How far a colour on the page may be from the native one, per channel of 255.
COLOUR_TOLERANCE = 24


class Failure(Exception):
    pass


def log(text):
    print("web-test: " + text, flush=True)


# ---- the server ----------------------------------------------------------------------------


def start_server(site):
    server = serve.make_server(site, "127.0.0.1", 0, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d" % server.server_address[1]


class Session:
    """The page served on a free port of 127.0.0.1, and the browsers opened on it, each with a
    fresh profile: all of it gone when the session ends, however it ends."""

    def __init__(self, site):
        self.site = site

    def __enter__(self):
        def stop(signum, frame):
            raise SystemExit(128 + signum)

        for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(s, stop)
        self.browsers = []
        self.work = tempfile.mkdtemp(prefix="dolve-web-test-")
        try:
            self.server, self.base = start_server(self.site)
        except BaseException:
            shutil.rmtree(self.work, ignore_errors=True)
            raise
        return self

    def browser(self, extra_args=()):
        """A new browser; the last one is closed first, so one runs at a time."""
        for b in self.browsers:
            b.close()
        b = Browser(os.path.join(self.work, "profile-%d" % len(self.browsers)), extra_args)
        self.browsers.append(b)
        return b

    def __exit__(self, *exc):
        for b in self.browsers:
            b.close()
        self.server.shutdown()
        self.server.server_close()
        shutil.rmtree(self.work, ignore_errors=True)
        return False


# ---- the browser ---------------------------------------------------------------------------


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise Failure("no Chromium found (scripts/setup.sh web-test installs Debian's chromium)")


class Browser:
    """Headless Chromium driven over its DevTools pipe (file descriptors 3 and 4)."""

    def __init__(self, profile, extra_args=()):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def wire():
            # The browser reads commands on 3 and writes answers on 4.
            a, b = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(a, 3)
            os.dup2(b, 4)

        args = [find_chromium(), "--headless", "--disable-gpu", "--remote-debugging-pipe",
                "--user-data-dir=" + profile, "--no-first-run", "--no-default-browser-check",
                "--disable-extensions", "--disable-background-networking", "--disable-sync",
                "--mute-audio", "--hide-scrollbars", "--disable-dev-shm-usage"] + list(extra_args) + ["about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(args, preexec_fn=wire, pass_fds=(3, 4),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def close(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.process.wait()
        for fd in (self.to_browser, self.from_browser):
            try:
                os.close(fd)
            except OSError:
                pass

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("the browser did not answer in time")
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise Failure("the browser quit")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=True, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise Failure("%s: %s" % (method, answer["error"].get("message")))
                return answer.get("result", {})
            self.events.append(answer)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise Failure("in the page: %s" % result["exceptionDetails"].get("exception", {}).get("description"))
        return result["result"].get("value")

    def open_page(self, url, metrics=PHONE, first_script=None):
        """A new tab at url; first_script runs in the page before any of its own."""
        target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        self.send("Page.enable")
        self.send("Runtime.enable")
        if first_script:
            self.send("Page.addScriptToEvaluateOnNewDocument", {"source": first_script})
        self.send("Emulation.setDeviceMetricsOverride", metrics)
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
        self.send("Page.navigate", {"url": url})
        self.target = target

    def wait_for(self, expression, what, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return
            time.sleep(0.05)
        raise Failure("the page never got %s; its console said:\n%s" % (what, self.console()))

    def console(self):
        lines = []
        for e in self.events:
            if e.get("method") == "Runtime.consoleAPICalled":
                lines.append(" ".join(str(a.get("value", a.get("description", ""))) for a in e["params"]["args"]))
            elif e.get("method") == "Runtime.exceptionThrown":
                lines.append("exception: " + str(e["params"]["exceptionDetails"].get("exception", {})
                                                  .get("description")))
        return "\n".join(lines[-30:])

    def touch(self, kind, x=None, y=None):
        points = [] if x is None else [{"x": x, "y": y, "id": 1}]
        self.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def touch_points(self, kind, points):
        self.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def screenshot(self):
        return base64.b64decode(self.send("Page.captureScreenshot", {"format": "png"})["data"])


# ---- the game in the page ------------------------------------------------------------------


class WebGame:
    """The page on its virtual clock: script lines through the test hook, touches as real
    touch events at the point of the content area the line names."""

    def __init__(self, browser):
        self.b = browser
        self.view = browser.evaluate("dolve.view()")
        size = browser.evaluate("[innerWidth, innerHeight, document.getElementById('game').width,"
                                " document.getElementById('game').height]")
        self.css_per_pixel = size[0] / size[2]
        self.last = None
        self.second_finger = None

    def page_point(self, x, y):
        v = self.view
        return ((v["offsetX"] + x * v["scale"]) * self.css_per_pixel,
                (v["offsetY"] + y * v["scale"]) * self.css_per_pixel)

    def hook(self, text):
        answer = self.b.evaluate("JSON.stringify(dolve.script(%s))" % json.dumps(text))
        answer = json.loads(answer)
        if not answer.get("ok"):
            raise Failure("the page refused %r: %s" % (text, answer.get("error")))
        return answer.get("dumps", [])

    def frame(self):
        answer = self.b.evaluate("dolve.frame().ok")
        if not answer:
            raise Failure("the page would not step a frame")

    def phase(self, kind, x, y):
        if kind == "touchEnd":
            # An ended touch carries no point in the protocol: it ends where it last was.
            if self.last != (x, y):
                raise Failure("a touch must end where it last moved to (%s, %s)" % (x, y))
            self.b.touch("touchEnd")
            self.last = None
        else:
            self.b.touch(kind, *self.page_point(x, y))
            self.last = (x, y)
        self.frame()

    def run(self, line):
        """Runs one script line; returns the dumps it made."""
        words = line.split()
        if line.startswith(SECOND_FINGER):
            # The next tap has a second finger put down and lifted elsewhere while the first is
            # down: the game follows one finger, so it must see only the tap.
            self.second_finger = [float(w) for w in line[len(SECOND_FINGER):].split()]
            return []
        if not words or words[0].startswith("#"):
            return []
        cmd, n = words[0], [float(w) for w in words[1:]] if words[0] in ("down", "move", "up", "tap", "drag") else []
        if cmd == "down":
            self.phase("touchStart", n[0], n[1])
        elif cmd == "move":
            self.phase("touchMove", n[0], n[1])
        elif cmd == "up":
            self.phase("touchEnd", n[0], n[1])
        elif cmd == "tap" and self.second_finger:
            first = dict(zip("xy", self.page_point(n[0], n[1])), id=1)
            second = dict(zip("xy", self.page_point(*self.second_finger)), id=2)
            self.second_finger = None
            self.b.touch_points("touchStart", [first])
            self.b.touch_points("touchStart", [first, second])
            self.b.touch_points("touchMove", [first])  # the second finger is lifted
            self.last = (n[0], n[1])
            self.frame()
            self.phase("touchEnd", n[0], n[1])
        elif cmd == "tap":
            self.phase("touchStart", n[0], n[1])
            self.phase("touchEnd", n[0], n[1])
        elif cmd == "drag":
            ms = n[4] if len(n) > 4 else 300
            self.phase("touchStart", n[0], n[1])
            steps = int(round(ms / FRAME_MS))
            for i in range(1, steps + 1):
                t = i / steps
                self.phase("touchMove", n[0] + (n[2] - n[0]) * t, n[1] + (n[3] - n[1]) * t)
            if steps == 0:
                self.phase("touchMove", n[2], n[3])
            self.phase("touchEnd", n[2], n[3])
        elif cmd == "cancel":
            # The browser takes the touch away (a system gesture, an incoming call).
            self.b.touch("touchCancel")
            self.last = None
            self.frame()
        else:
            return [json.loads(d) for d in self.hook(line)]
        return []


def another_group(board, tap):
    """The middle of a block of some group of three or more other than the tapped one's."""
    _, x, y = tap.split()
    tapped = min(board, key=lambda c: abs(board[c][1] - float(x)) + abs(board[c][2] - float(y)))
    mine = group_of(board, tapped)
    for cell in sorted(board):
        if cell not in mine and len(group_of(board, cell)) >= 3:
            return board[cell][1], board[cell][2]
    return None


def next_move(board, step):
    """Every fourth move a mix of two primaries, otherwise a tap on the biggest group of three
    or more; whichever there is when the other is not. None when there is neither."""
    if step % 4 == 2:
        return mix_on(board) or tap_on(board)
    return tap_on(board) or mix_on(board)


SHOT_MARK = "# screenshot"
SECOND_FINGER = "# second finger at "


def moves_left(state):
    """The number the HUD shows beside "MOVES LEFT" (or "MOVE LEFT"), or None."""
    texts = [o for o in state["objects"] if o.get("kind") == "text" and o.get("visible")]
    label = next((o for o in texts if o.get("text") in ("MOVES LEFT", "MOVE LEFT")), None)
    if not label:
        return None
    numbers = [o for o in texts if o.get("text", "").isdigit() and abs(o["y"] - label["y"]) < 20 and o["x"] < label["x"]]
    return int(max(numbers, key=lambda o: o["x"])["text"]) if numbers else None


def play_round(game, shot_after=10, cancel_at=5, second_finger_at=3, max_steps=80, on_achievement=None):
    """Plays the moves round by touches, move by move. Returns the script, the dumps, and the
    page's screenshot with the dump taken with it (at rest, after move shot_after).
    on_achievement(state) is called on each achievement screen before it is closed."""
    script, dumps, shot = [], [], None

    def run(line):
        script.append(line)
        dumps.extend(game.run(line))

    run("wait 1500")
    run("dump -")
    for step in range(max_steps):
        state = dumps[-1]
        if state["scene"] != "dolve" or moves_left(state) == 0:
            break
        if step == shot_after:
            # The board at rest, shown on the page and checked against the native picture.
            run(SHOT_MARK)
            shot = (game.b.screenshot(), sample_board(game, state))
        if step == cancel_at:
            # A drag the browser takes away halfway: the block goes back, nothing is judged.
            _, x, y, w, _ = blocks(state)[(2, 3)]
            for line in ("down %g %g" % (x, y), "move %g %g" % (x + w / 4, y), "move %g %g" % (x + w / 2, y),
                         "cancel", "wait 500", "dump -"):
                run(line)
            state = dumps[-1]
        move = next_move(blocks(state), step)
        if step == second_finger_at and move and move.startswith("tap "):
            other = another_group(blocks(state), move)
            if other:
                run(SECOND_FINGER + "%g %g" % other)
        if move is None:
            log("no move left on the board at step %d" % step)
            break
        for line in (move, "wait 1000", "dump -"):
            run(line)
    run("wait 3000")
    run("dump -")
    # The achievements the round earned come next, each closed by its "CLOSE" button, and
    # then the results screen.
    for _ in range(15):
        close = next((o for o in dumps[-1]["objects"] if o.get("text") == "CLOSE" and o.get("visible")), None)
        if not dumps[-1]["scene"].startswith("achievement") or not close:
            break
        if on_achievement:
            on_achievement(dumps[-1])
        for line in ("tap %g %g" % (close["x"], close["y"]), "wait 1500", "dump -"):
            run(line)
    return script, dumps, shot


# ---- the native game -----------------------------------------------------------------------


def run_native(dolve, script, seed, content, scale, work, shot):
    path = os.path.join(work, "round.script")
    with open(path, "w") as f:
        f.write("\n".join("shot " + shot if l == SHOT_MARK else l for l in script) + "\n")
    data = os.path.join(work, "native-data")
    os.makedirs(data, exist_ok=True)
    # The page is a phone's, played by touch: no text names a key.
    result = subprocess.run([dolve, "--headless", "--script", path, "--scene", "dolve", "--data-dir", data,
                             "--seed", str(seed), "--size", "%dx%d" % content, "--scale", repr(scale), "--touch-only"],
                            capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise Failure("the native run failed (%d): %s" % (result.returncode, result.stderr.strip()))
    return [json.loads(l) for l in result.stdout.splitlines() if l.startswith("{")]


# ---- comparing -----------------------------------------------------------------------------


def describe(o):
    return "%s %s" % (o.get("kind"), o.get("name") or o.get("file") or o.get("text") or "")


def differences(native, web):
    out = []
    for key in ("scene", "time", "w", "h"):
        if native.get(key) != web.get(key):
            out.append("%s: native %r, web %r" % (key, native.get(key), web.get(key)))
    # A score's round record holds the inputs as each runner delivered them: the page hands the
    # game whole units and milliseconds, the headless game the script's own fractions. The
    # page's record is replayed natively on its own (check_record).
    def unrecorded(events):
        return [{k: v for k, v in e.items() if k != "record"} for e in events]

    ne, we = unrecorded(native.get("events", [])), unrecorded(web.get("events", []))
    for i, (a, b) in enumerate(zip(ne, we)):
        if a != b:
            out.append("event %d: native %s, web %s" % (i, json.dumps(a), json.dumps(b)))
            break
    if len(ne) != len(we):
        out.append("events: native has %d, web %d" % (len(ne), len(we)))
    no, wo = native.get("objects", []), web.get("objects", [])
    if len(no) != len(wo):
        out.append("objects: native has %d, web %d" % (len(no), len(wo)))
    for i, (a, b) in enumerate(zip(no, wo)):
        for key in sorted(set(a) | set(b)):
            va, vb = a.get(key), b.get(key)
            if va == vb:
                continue
            # A group's box holds its texts' boxes.
            typeset = (a.get("kind") == "text" and key in ("x", "width", "height")) or \
                (a.get("kind") == "group" and key in ("width", "height"))
            if typeset and isinstance(va, (int, float)) and isinstance(vb, (int, float)) \
                    and abs(va - vb) <= TEXT_TOLERANCE:
                continue
            if a.get("kind") == "text" and key in ("xScale", "yScale") and isinstance(va, (int, float)) \
                    and isinstance(vb, (int, float)) and abs(va - vb) <= TEXT_SCALE_TOLERANCE:
                continue
            out.append("object %d (%s) %s: native %r, web %r" % (i, describe(a), key, va, vb))
    return out


def read_png(data):
    """Width, height and rows of RGB(A) bytes of an 8-bit, non-interlaced PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise Failure("unexpected PNG format (depth %d, colour type %d)" % (depth, colour))
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def patch(image, px, py, r):
    width, height, bpp, rows = image
    total, n = [0, 0, 0], 0
    for y in range(int(py) - r, int(py) + r + 1):
        for x in range(int(px) - r, int(px) + r + 1):
            if 0 <= x < width and 0 <= y < height:
                for k in range(3):
                    total[k] += rows[y][x * bpp + k]
                n += 1
    if n == 0:
        raise Failure("point (%d, %d) is outside the screenshot" % (px, py))
    return [t / n for t in total]


def average(image):
    width, height, bpp, rows = image
    total = [0, 0, 0]
    for row in rows:
        for x in range(width):
            for k in range(3):
                total[k] += row[x * bpp + k]
    return [t / (width * height) for t in total]


def sample_board(game, state):
    """The colour the page shows at every block of the board: a small patch of the block's face,
    clear of the symbol in its middle. Returns (cell, colour name, content x, y, colour)."""
    out = []
    for cell, (colour, x, y, w, h) in sorted(blocks(state).items()):
        fx, fy = x - 0.3 * w, y - 0.3 * h
        px, py = game.page_point(fx, fy)
        clip = {"x": px - 1, "y": py - 1, "width": 2, "height": 2, "scale": 1}
        data = game.b.send("Page.captureScreenshot", {"format": "png", "clip": clip})["data"]
        out.append((cell, colour, fx, fy, average(read_png(base64.b64decode(data)))))
    return out


def check_board_shown(samples, native_png, native_scale):
    """The page showed the board the native game shows at the same moment."""
    if len(samples) < 42:
        return ["the page's screenshot was taken of %d blocks, not a board of 42" % len(samples)]
    native = read_png(native_png)
    out = []
    for cell, colour, fx, fy, seen in samples:
        expected = patch(native, fx * native_scale, fy * native_scale, 1)
        if max(abs(p - q) for p, q in zip(seen, expected)) > COLOUR_TOLERANCE:
            out.append("block %s (%s): the page shows %s, the native game %s"
                       % (cell, colour, [round(v) for v in seen], [round(v) for v in expected]))
    return out


def check_record(dolve, record, native_dumps):
    """The page's record of its round, played again by the native game's verifier, is accepted
    with the score the round submitted: the page and the native build replay the same."""
    if not record:
        return ["the page kept no record of its round"]
    result = subprocess.run([dolve, "--verify", "-"], input=record + "\n", capture_output=True, text=True,
                            timeout=60)
    try:
        verdict = json.loads(result.stdout.splitlines()[0])
    except (IndexError, ValueError):
        return ["the native verifier gave no verdict (%d): %s" % (result.returncode, result.stderr.strip())]
    submitted = [e["value"] for d in native_dumps[-1:] for e in d.get("events", [])
                 if e.get("type") == "services" and e.get("op") == "submitScore"]
    problems = []
    if result.returncode != 0 or not verdict.get("accepted"):
        problems.append("the native verifier refused the page's record: %s" % verdict.get("error"))
    elif not submitted or verdict.get("score") != submitted[-1]:
        problems.append("the page's record replays to %r, the round submitted %r" % (verdict.get("score"), submitted))
    else:
        log("the page's record (%d characters, %d inputs) replays natively to its score %d"
            % (len(record), verdict.get("inputs"), verdict["score"]))
    return problems


def check_storage(browser, base):
    """A page that is not headless keeps the documents folder in local storage: what is there
    when it opens is what the game reads, and what the game writes is there at once."""
    url = base + "/index.html?scene=dolve"
    browser.open_page(url)
    browser.wait_for("window.dolve && dolve.ready === true", "the game started")
    # A game screen keeps its round, in the records, as its page goes: the records are changed
    # behind the back of a menu, which writes nothing then.
    browser.send("Page.navigate", {"url": base + "/index.html?scene=menu"})
    browser.wait_for("window.dolve && dolve.ready === true && location.search === '?scene=menu'",
                     "the game started on the menu")
    stored = browser.evaluate("localStorage.getItem('dolve/records.json')")
    if not stored:
        return ["the records are not in local storage after the start-up saved them"]
    records = json.loads(stored)
    records["paintItems"] = 7
    browser.evaluate("localStorage.setItem('dolve/records.json', %s)" % json.dumps(json.dumps(records)))
    browser.send("Page.reload")
    browser.wait_for("window.dolve && dolve.ready === true", "the game started again")
    problems = []
    read = json.loads(browser.evaluate("dolve.readFile('/data/records.json')") or "{}")
    if read.get("paintItems") != 7:
        problems.append("the game did not read the records kept in local storage (paintItems %r)"
                        % read.get("paintItems"))
    analytics = browser.evaluate("localStorage.getItem('dolve/analytics.jsonl')") or ""
    if '"Moves Start"' not in analytics:
        problems.append("the analytics lines are not in local storage")
    return problems


def check_second_tab(browser, base):
    """Two tabs of the page: the second says the game is open elsewhere and plays nothing (it
    would write over the first one's records in local storage); closed, the first lets it start."""
    url = base + "/index.html?scene=menu"
    browser.open_page(url)
    browser.wait_for("window.dolve && dolve.ready === true", "the game started in the first tab")
    first = browser.target
    browser.open_page(url)
    # Asked from the moment of navigating, so before the page's elements are there too.
    shown = "(document.getElementById('message') || {style: {}}).style.display === 'block'"
    started = "!!(window.dolve && dolve.ready === true)"
    # Either comes only once the page's code is in, which takes a while on a busy machine.
    browser.wait_for("(%s) || %s" % (shown, started), "the message or the start of a second tab", timeout=90)
    if not browser.evaluate(shown):
        return ["a second tab of the page started the game as well, instead of saying it is open elsewhere"]
    problems = []
    text = browser.evaluate("document.getElementById('message').textContent")
    if "already open in another tab" not in text:
        problems.append("the second tab says %r" % text)
    if browser.evaluate("window.dolve && dolve.ready"):
        problems.append("the second tab runs the game while the first one does")
    browser.send("Target.closeTarget", {"targetId": first}, session=False)
    browser.wait_for("window.dolve && dolve.ready === true && !(%s)" % shown,
                     "the game started in the second tab once the first was closed")
    return problems


# ---- measuring -----------------------------------------------------------------------------


def measure(session):
    total, packed = 0, 0
    for root, _, files in os.walk(session.site):
        for name in files:
            with open(os.path.join(root, name), "rb") as f:
                data = f.read()
            total += len(data)
            packed += len(gzip.compress(data, 9))
    log("page files: %.2f MB raw, %.2f MB gzip-compressed" % (total / 1e6, packed / 1e6))
    times = []
    for _ in range(5):
        browser = session.browser()
        browser.open_page(session.base + "/index.html?seed=1")
        browser.wait_for("window.dolve && dolve.firstFrameMs && dolve.firstFrameMs() !== null", "a first frame")
        times.append(browser.evaluate("dolve.firstFrameMs()"))
    log("first frame after the page started loading: median %.0f ms (of %s)"
        % (statistics.median(times), ", ".join("%.0f" % t for t in times)))


# ---- main ----------------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", default="build-web", help="the page's folder (make web)")
    parser.add_argument("--dolve", default="build/dolve", help="the native game (make build)")
    parser.add_argument("--out", default="build-web-test", help="where the screenshots and dumps are kept")
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--measure", action="store_true", help="print the page's size and first-frame time")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        raise Failure("no page in %s: run make web first" % args.site)

    with Session(args.site) as session:
        if args.measure:
            measure(session)
            return 0
        return play_and_compare(session, args)


def play_and_compare(session, args):
    if not os.access(args.dolve, os.X_OK):
        raise Failure("no native game at %s: run make build first" % args.dolve)
    os.makedirs(args.out, exist_ok=True)
    browser = session.browser()
    browser.open_page("%s/index.html?headless&scene=dolve&seed=%d" % (session.base, args.seed))
    browser.wait_for("window.dolve && dolve.ready === true", "the game started")
    game = WebGame(browser)
    view = game.view
    log("page content area %gx%g at %.4f pixels a unit" % (view["w"], view["h"], view["scale"]))

    script, web_dumps, shot = play_round(game)
    record = browser.evaluate("dolve.roundRecord()")
    if shot is None:
        raise Failure("the round ended before the screenshot was due")
    web_png, samples = shot
    with open(os.path.join(args.out, "web.png"), "wb") as f:
        f.write(web_png)
    with open(os.path.join(args.out, "round.script"), "w") as f:
        f.write("\n".join(script) + "\n")
    with open(os.path.join(args.out, "web-final.json"), "w") as f:
        json.dump(web_dumps[-1], f, indent=1)

    native_shot = os.path.abspath(os.path.join(args.out, "native.png"))
    # At one pixel a unit: a block's face is one flat colour at any scale, and the picture is
    # quick to read.
    native_dumps = run_native(os.path.abspath(args.dolve), script, args.seed, (int(view["w"]), int(view["h"])), 1,
                              session.work, native_shot)
    problems = []
    if len(native_dumps) != len(web_dumps):
        problems.append("the native run dumped %d times, the page %d" % (len(native_dumps), len(web_dumps)))
    dump_lines = [i for i, l in enumerate(script) if l == "dump -"]
    for k, (a, b) in enumerate(zip(native_dumps, web_dumps)):
        d = differences(a, b)
        if d:
            problems.append("the dumps differ after script line %d:\n  " % (dump_lines[k] + 1) + "\n  ".join(d[:12]))
            break
    final = web_dumps[-1]
    moves = sum(1 for l in script if l.startswith("tap "))
    mixes = sum(1 for l in script if l.startswith("drag "))
    log("played %d taps and %d drags by touch; the game went on to \"%s\" at %.0f ms"
        % (moves, mixes, final["scene"], final["time"]))
    # The last dump of the round is taken with one move left: the next one ends it.
    left = [n for n in map(moves_left, web_dumps) if n is not None]
    if not left or left[0] != 20 or left[-1] != 1:
        problems.append("the round did not spend its 20 moves (the HUD showed %s)" % left)
    if final["scene"] != "gamescore":
        problems.append("the round led to \"%s\", not to the results screen" % final["scene"])
    with open(native_shot, "rb") as f:
        problems += check_board_shown(samples, f.read(), 1)
    problems += check_record(os.path.abspath(args.dolve), record, native_dumps)
    problems += check_storage(session.browser(), session.base)
    problems += check_second_tab(session.browser(), session.base)
    if problems:
        raise Failure("\n".join(problems))
    log("the page played the same game as the native run (%d dumps equal), and shows its board" % len(web_dumps))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        print("web-test: FAILED: %s" % e, file=sys.stderr)
        sys.exit(1)
