#!/usr/bin/env python3
"""The page as a phone (and a computer) meets it, in headless Chromium (make web-test):

- the loading screen is in the page itself, before any script, with the release, and goes at the
  first frame;
- the server sends the compressed copies, and the page loads its fonts as WOFF2, no TTF;
- a page opened once plays again with the server stopped, with its records, and Chromium
  finds it installable;
- a first visit fetches every file once, by its content-hashed name, the pictures of the
  phone's pixel ratio alone and no achievement's picture; a compressed copy is answered 304
  when the browser's copy is current;
- the first touch is heard: sound starts on the first gesture a browser counts;
- the browser's Back is the game's back gesture (after a reload too); it leaves the page only
  from the menu at rest, never from a tutorial screen, a round, its achievements or results;
- a round played out or quit is not offered again (no CONTINUE, no round.json to open);
- Escape, Space and P reach a round from a computer's keyboard; paint mode names Esc there
  alone, not on a phone;
- a phone on its side gets the notice over a paused round; a computer's wide window does not;
  turned upright, the game fills the page, however it was held when the page opened;
- a page that changes shape (the browser's bars, another phone) mid-round and under the pause
  menu is laid out again each time, filling the page with nothing cut off, and plays on;
- the mouse wheel scrolls the achievements view, as far as the list goes and no further.

Each case drives the page as a player does (touches, keys, Back, turning the phone) and reads
what the game shows from its dumps.
"""

import argparse
import gzip
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_test as wt  # noqa: E402

SIDEWAYS_PHONE = {"width": 844, "height": 390, "deviceScaleFactor": 3, "mobile": True}
DESKTOP = {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False}
SIDEWAYS_TABLET = {"width": 1024, "height": 768, "deviceScaleFactor": 2, "mobile": True}


def started(browser, what="the game started", timeout=30):
    browser.wait_for("window.dolve && dolve.ready === true && dolve.firstFrameMs() !== null", what, timeout)


def open_headless(session, scene, metrics=wt.PHONE, touch=True):
    browser = session.browser()
    browser.open_page("%s/index.html?headless&seed=7&scene=%s" % (session.base, scene), metrics)
    if not touch:
        browser.send("Emulation.setTouchEmulationEnabled", {"enabled": False})
    started(browser)
    game = wt.WebGame(browser)
    game.run("wait 1500")
    return game


def dump(game, wait=1000):
    game.run("wait %d" % wait)
    return game.run("dump -")[0]


def shown_text(state, text):
    """The text is on screen: visible, opaque enough to read, and inside the visible area."""
    for o in state["objects"]:
        if o.get("text") == text and o.get("visible") and o.get("alpha", 1) > 0.5 \
                and 0 <= o["x"] <= state["w"] and 0 <= o["y"] <= state["h"]:
            return True
    return False


def paused(state):
    return shown_text(state, "RESUME")


# ---- the loading screen ------------------------------------------------------------------


def check_loading_screen(session, dolve):
    problems = []
    # The release the native build names ("dolve 1.0.0+commit"): the page shows the same.
    release = subprocess.run([dolve, "--version"], capture_output=True, text=True, check=True).stdout.split()[1]
    release = release.split("+")[0]
    browser = session.browser()
    # Without script, the page still shows the game's name over its background.
    browser.send("Target.setDiscoverTargets", {"discover": False}, session=False)
    target = browser.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
    browser.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                   session=False)["sessionId"]
    browser.send("Emulation.setScriptExecutionDisabled", {"value": True})
    browser.send("Emulation.setDeviceMetricsOverride", wt.PHONE)
    browser.send("Page.enable")
    browser.send("Page.navigate", {"url": session.base + "/index.html"})
    deadline = time.monotonic() + 10
    seen = None
    while time.monotonic() < deadline and not seen:
        result = browser.send("Runtime.evaluate", {
            "expression": "(function(){var l=document.getElementById('loading');"
                          "return l && getComputedStyle(l).display !== 'none' ? l.innerText : null})()",
            "returnByValue": True})
        seen = result.get("result", {}).get("value")
        time.sleep(0.05)
    if not seen or "Dolve" not in seen:
        problems.append("without script the page shows no loading screen with the game's name (%r)" % seen)
    elif release not in seen:
        problems.append("the loading screen does not show the release %s (%r)" % (release, seen))
    # With it, the loading screen goes once the game drew its first frame.
    browser = session.browser()
    browser.open_page(session.base + "/index.html?headless&seed=7")
    started(browser)
    if browser.evaluate("getComputedStyle(document.getElementById('loading')).display") != "none":
        problems.append("the loading screen is still over the game after its first frame")
    # Every picture a new player's first screen draws was asked for by index.html at once.
    game = wt.WebGame(browser)
    game.run("wait 2000")
    drawn = browser.evaluate("dolve.drawnPictures()")
    # The links name the content-hashed copies; the game draws by the plain names.
    preloaded = browser.evaluate("(function () { var plain = {}, files = Module.dolveFiles || {};"
                                 " Object.keys(files).forEach(function (k) { plain[files[k]] = k; });"
                                 " return Array.prototype.map.call(document.querySelectorAll('link[rel=preload][as=image]'),"
                                 " function (l) { var h = l.getAttribute('href'); return (plain[h] || h).replace('assets/', ''); });"
                                 "})()")
    scene = game.run("dump -")[0]["scene"]
    if not drawn:
        problems.append("the first screen (%s) drew no pictures" % scene)
    missing = [f for f in drawn if f not in preloaded]
    if missing:
        problems.append("the first screen (%s) draws %s, which index.html does not preload" % (scene, missing))
    return problems


# ---- compression and fonts ---------------------------------------------------------------


def check_compression(session):
    problems = []
    with open(os.path.join(session.site, "app.wasm"), "rb") as f:
        wasm = f.read()
    for accept, expected in (("gzip", "gzip"), ("br, gzip", "br"), ("", None)):
        request = urllib.request.Request(session.base + "/app.wasm", headers={"Accept-Encoding": accept})
        with urllib.request.urlopen(request, timeout=10) as r:
            encoding, body, kind = r.headers.get("Content-Encoding"), r.read(), r.headers.get("Content-Type")
        if encoding != expected:
            problems.append("asking for %r, app.wasm came as %r, not %r" % (accept, encoding, expected))
            continue
        if kind != "application/wasm":
            problems.append("app.wasm (%s) came as %s" % (accept, kind))
        if expected == "gzip" and gzip.decompress(body) != wasm:
            problems.append("the gzip copy of app.wasm is not app.wasm")
        if expected is None and body != wasm:
            problems.append("app.wasm came changed")
        # Asked again with the time it came with, the copy the browser has is still the one.
        since = r.headers.get("Last-Modified")
        again = urllib.request.Request(session.base + "/app.wasm",
                                       headers={"Accept-Encoding": accept, "If-Modified-Since": since})
        try:
            with urllib.request.urlopen(again, timeout=10) as r2:
                problems.append("asking for %r again with If-Modified-Since, app.wasm came whole (%d)" % (accept, r2.status))
        except urllib.error.HTTPError as e:
            if e.code != 304:
                problems.append("asking for %r again with If-Modified-Since, the answer was %d, not 304" % (accept, e.code))
    browser = session.browser()
    browser.open_page(session.base + "/index.html?seed=7")
    started(browser)
    files = browser.evaluate("performance.getEntriesByType('resource').map(function (e) {"
                             " return [e.name, e.encodedBodySize, e.decodedBodySize]; })")
    if any(name.endswith(".ttf") for name, _, _ in files):
        problems.append("the page loaded TTF fonts: %s" % [n for n, _, _ in files if n.endswith(".ttf")])
    fonts = [n for n, _, _ in files if n.endswith(".woff2")]
    if len(fonts) != 2:
        problems.append("the page loaded %s, not the game's two WOFF2 fonts" % fonts)
    wasm_entry = [(e, d) for n, e, d in files if re.search(r"/app(\.[0-9a-f]{10})?\.wasm$", n)]
    if not wasm_entry or not 0 < wasm_entry[0][0] < 0.5 * wasm_entry[0][1]:
        problems.append("the browser did not get app.wasm compressed (%s)" % wasm_entry)
    return problems


# ---- offline -----------------------------------------------------------------------------


def check_offline(session):
    """Served once, the page plays again with the server gone, with the player's records."""
    problems = []
    server, base = wt.start_server(session.site)
    stopped = False
    try:
        browser = session.browser()
        browser.open_page(base + "/index.html?seed=7")
        started(browser)
        browser.wait_for("navigator.serviceWorker && navigator.serviceWorker.controller !== null",
                         "a service worker in control", 30)
        errors = browser.send("Page.getInstallabilityErrors").get("installabilityErrors", [])
        if errors:
            problems.append("Chromium says the page is not installable: %s" % json.dumps(errors))
        records = json.loads(browser.evaluate("localStorage.getItem('dolve/records.json')") or "{}")
        records["paintItems"] = 11
        browser.evaluate("localStorage.setItem('dolve/records.json', %s)" % json.dumps(json.dumps(records)))
        server.shutdown()
        server.server_close()
        stopped = True
        browser.send("Page.reload")
        try:
            started(browser, "the game started again with the server stopped", 20)
        except wt.Failure as e:
            url = browser.evaluate("location.href")
            return problems + ["with the server stopped the page did not start (it shows %s): %s"
                               % (url, str(e).splitlines()[0])]
        read = json.loads(browser.evaluate("dolve.readFile('/data/records.json')") or "{}")
        if read.get("paintItems") != 11:
            problems.append("offline, the game did not have the player's records (paintItems %r)"
                            % read.get("paintItems"))
    finally:
        if not stopped:
            server.shutdown()
            server.server_close()
    return problems


def check_first_visit(session):
    """A phone's first visit fetches each file once, the pictures of its pixel ratio alone, and
    no achievement's picture before one is earned; the service worker then holds the page."""
    problems = []
    server, base = wt.start_server(session.site)
    try:
        browser = session.browser()
        browser.open_page(base + "/index.html?seed=7")
        started(browser)
        browser.wait_for("navigator.serviceWorker && navigator.serviceWorker.controller !== null",
                         "a service worker in control", 60)
        # The worker keeps what it keeps at install before it takes control; the page's own
        # loads of the other screens' pictures go on a moment longer.
        browser.wait_for("dolve.otherPicturesLoaded()", "the other screens' pictures", 60)
        sent = [path for path, status, _ in list(server.sent) if status == 200]
    finally:
        server.shutdown()
        server.server_close()
    files = [p.split("?")[0].lstrip("/") for p in sent]
    twice = sorted(set(f for f in files if files.count(f) > 1))
    if twice:
        problems.append("the first visit fetched %s more than once" % twice)
    plain = [re.sub(r"\.[0-9a-f]{10}(\.[^./]+)$", r"\1", f) for f in files]
    pictures = [f for f in plain if f.endswith(".png") and "app_icon" not in f]
    if not pictures:
        problems.append("the first visit fetched no pictures")
    low = [f for f in pictures if "@2x." not in f and os.path.exists(os.path.join(session.site, f[:-4] + "@2x.png"))]
    if low:
        problems.append("a phone at pixel ratio 3 fetched the 1x pictures %s" % low[:5])
    earned = [f for f in pictures if os.path.basename(f).startswith("achievement_")]
    if earned:
        problems.append("the first visit fetched achievements' pictures %s before any was earned" % earned[:5])
    unhashed = [f for f in files if f not in ("", "index.html", "sw.js", "manifest.webmanifest")
                and not re.search(r"\.[0-9a-f]{10}\.[^./]+$", f)]
    if unhashed:
        problems.append("the page fetched files by their plain names: %s" % unhashed[:5])
    return problems


# ---- sound from the first touch ----------------------------------------------------------


def check_first_touch_sound(session, dolve):
    """A browser that starts sound only on a gesture: the first tap on a menu button (which
    clicks as the finger goes down) is heard."""
    # Headless Chromium, as a phone's browser, starts sound only after a gesture it counts.
    browser = session.browser(["--autoplay-policy=document-user-activation-required"])
    # Counts the audio contexts the page makes: opening one holds a page up, so none comes
    # before the first touch, which must start it anyway.
    count_contexts = """(function () {
        window.audioContextsMade = 0;
        var Real = window.AudioContext;
        window.AudioContext = function (options) { window.audioContextsMade++; return new Real(options); };
        window.AudioContext.prototype = Real.prototype;
      })();"""
    browser.open_page(session.base + "/index.html?seed=7&scene=menu", first_script=count_contexts)
    started(browser)
    game = wt.WebGame(browser)
    # Where the first mode button is, from the native game laid out on the same content area.
    state = native_dump(dolve, "menu", game.view)
    button = next((o for o in state["objects"] if o.get("text") == "MOVES MODE"), None) or \
        next(o for o in state["objects"] if "touch" in o and o.get("visible"))
    t = button["touch"] if "touch" in button else None
    x, y = ((t[0] + t[2]) / 2, (t[1] + t[3]) / 2) if t else (button["x"], button["y"])
    # The sounds arrive after the first frame.
    time.sleep(1.0)
    if browser.evaluate("(window.dolve && dolve.soundsStarted) ? dolve.soundsStarted() : 0"):
        return ["a sound played before the player touched the page"]
    if browser.evaluate("window.audioContextsMade") != 0:
        return ["the page made an audio context before the player touched it"]
    px, py = game.page_point(x, y)
    browser.touch("touchStart", px, py)
    browser.touch("touchEnd")
    deadline = time.monotonic() + 3
    while time.monotonic() < deadline:
        if browser.evaluate("(window.dolve && dolve.soundsStarted) ? dolve.soundsStarted() : 0"):
            return []
        time.sleep(0.05)
    state = browser.evaluate("(function(){try{return new AudioContext().state}catch(e){return String(e)}})()")
    return ["the first tap on a menu button was silent (a new audio context here is %s)" % state]


def native_dump(dolve, scene, view):
    work = tempfile.mkdtemp(prefix="dolve-page-test-")
    try:
        result = subprocess.run([dolve, "--headless", "--script", "-", "--scene", scene, "--data-dir", work,
                                 "--seed", "7", "--size", "%dx%d" % (view["w"], view["h"])],
                                input="wait 2000\ndump -\n", capture_output=True, text=True, timeout=60)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    dumps = [json.loads(l) for l in result.stdout.splitlines() if l.startswith("{")]
    if result.returncode != 0 or not dumps:
        raise wt.Failure("the native game could not show %s: %s" % (scene, result.stderr.strip()))
    # The touch boxes are in the objects' own order of the dump; positions are the content area's.
    return dumps[-1]


# ---- Back --------------------------------------------------------------------------------


def holds_back(browser):
    """The page's own history entry is in front: Back is the game's."""
    return browser.evaluate("!!(window.history && history.state && history.state.dolve === 'game')")


def press_back(browser, timeout=10):
    """Back as the browser's button gives it, then waits until the page has answered: gone, or
    holding Back for the game again (a loaded machine may take longer than a frame or two)."""
    def current_entry():
        history = browser.send("Page.getNavigationHistory")
        return history["currentIndex"], history["entries"]

    index, entries = current_entry()
    if index == 0:
        raise wt.Failure("there is no history entry to go back to")
    browser.send("Page.navigateToHistoryEntry", {"entryId": entries[index - 1]["id"]})
    # Answered: the page is gone, or it has made a new entry of its own in front (a new id:
    # the old entry still in front only means the browser has not gone back yet).
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(0.05)
        if not browser.evaluate("!!(window.dolve && dolve.ready)"):
            return
        now, now_entries = current_entry()
        if now_entries[now]["id"] != entries[index]["id"] and holds_back(browser):
            return


def gesture(browser, timeout=10):
    """A key press the game has no use for: the player has been at the page, which then makes
    its own history entry. Waits for that entry, pressing again if a press went astray."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        browser.send("Input.dispatchKeyEvent", {"type": "rawKeyDown", "key": "Shift", "code": "ShiftLeft",
                                                "windowsVirtualKeyCode": 16})
        browser.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": "Shift", "code": "ShiftLeft",
                                                "windowsVirtualKeyCode": 16})
        for _ in range(20):
            if holds_back(browser):
                return
            time.sleep(0.05)
    raise wt.Failure("a key press never gave the page its own history entry for Back")


def still_on(scene):
    return lambda s: s["scene"] == scene


BACK_CASES = (
    # scene, what Back must do, how to tell from the dump afterwards (None: the page was left),
    # whether the page is reloaded first (Back is the game's again after a reload)
    ("dolve", "pauses the running round", paused, False),
    ("dolve", "pauses the running round after a reload", paused, True),
    ("settings", "goes back to the menu", still_on("menu"), False),
    ("howtoplay1", "stays on the tutorial's first screen", still_on("howtoplay1"), False),
    ("howtoplay2", "stays on the tutorial's second screen", still_on("howtoplay2"), False),
    ("howtoplay3", "stays on the tutorial's third screen", still_on("howtoplay3"), False),
    ("howtoplay4", "stays on the tutorial's last screen", still_on("howtoplay4"), False),
    ("gamescore", "goes from the results to the menu", still_on("menu"), False),
    ("menu", "leaves the page from the menu at rest", None, False),
)


def check_back(session):
    problems = []
    for scene, what, expect, reload in BACK_CASES:
        game = open_headless(session, scene)
        gesture(game.b)
        if reload:
            game.b.send("Page.reload")
            started(game.b, "the game started again after a reload")
            game = wt.WebGame(game.b)
            game.run("wait 1500")
            gesture(game.b)  # the player is at the page again
        press_back(game.b)
        left = not game.b.evaluate("!!(window.dolve && dolve.ready)")
        if expect is None:
            if not left:
                problems.append("Back on %s did not leave the page" % scene)
            continue
        if left:
            problems.append("Back on %s left the page; it %s in the game" % (scene, what))
            continue
        state = dump(game)
        if not expect(state):
            problems.append("Back on %s: expected that it %s; the game shows %s" % (scene, what, state["scene"]))
        # The page can take Back again.
        if game.b.evaluate("history.state && history.state.dolve") != "game":
            problems.append("after Back on %s the page no longer holds Back for the game" % scene)
    return problems


def check_back_after_a_round(session):
    """Back on each achievement screen a round earned leaves the player on it, the page there."""
    problems = []
    game = open_headless(session, "dolve")
    gesture(game.b)
    seen = []

    def back_on(state):
        seen.append(state["scene"])
        press_back(game.b)
        if not game.b.evaluate("!!(window.dolve && dolve.ready)"):
            raise wt.Failure("Back on the achievement screen %s left the page" % state["scene"])
        after = dump(game)
        if after["scene"] != state["scene"]:
            problems.append("Back on the achievement screen %s went to %s" % (state["scene"], after["scene"]))

    _, dumps, _ = wt.play_round(game, shot_after=-1, cancel_at=-1, second_finger_at=-1, on_achievement=back_on)
    if not seen:
        problems.append("the round earned no achievement to press Back on (it ended on %s)" % dumps[-1]["scene"])
    if dumps[-1]["scene"] != "gamescore":
        problems.append("after the achievements the round ended on %s, not its results" % dumps[-1]["scene"])
    return problems


# ---- a round's end -----------------------------------------------------------------------


def tap_text(game, text):
    state = dump(game, 1000)
    o = next((o for o in state["objects"] if o.get("text") == text and o.get("visible")), None)
    if not o:
        raise wt.Failure("no %s on %s" % (text, state["scene"]))
    game.run("tap %g %g" % (o["x"], o["y"]))
    return dump(game, 1500)


def played_out(game):
    _, dumps, _ = wt.play_round(game, shot_after=-1, cancel_at=-1, second_finger_at=-1)
    if dumps[-1]["scene"] != "gamescore":
        raise wt.Failure("the round ended on %s, not its results" % dumps[-1]["scene"])
    return tap_text(game, "MENU")


def quit_midway(game):
    for step in range(3):
        move = wt.next_move(wt.blocks(dump(game, 0)), step)
        if move:
            game.run(move)
            game.run("wait 1000")
    game.run("key escape")
    return tap_text(game, "QUIT")


ROUND_END_CASES = (
    # how the round ends, what brings the player to the menu
    ("played to its results and back", played_out),
    ("quit from the pause menu", quit_midway),
)


def check_round_end(session):
    """A round that ended is not offered again: the menu has no CONTINUE, and no kept round is
    there to open, by its name or in the folder's listing."""
    problems = []
    for what, end in ROUND_END_CASES:
        state = end(open_headless(session, "dolve"))
        if state["scene"] != "menu":
            problems.append("%s: the game went to %s, not the menu" % (what, state["scene"]))
            continue
        if shown_text(state, "CONTINUE"):
            problems.append("%s: the menu offers CONTINUE" % what)
        kept = session.browsers[-1].evaluate("[dolve.readFile('/data/round.json') !== null,"
                               " FS.readdir('/data').indexOf('round.json') >= 0]")
        if kept != [False, False]:
            problems.append("%s: round.json opens by name: %s, is listed: %s" % (what, kept[0], kept[1]))
    return problems


# ---- keys --------------------------------------------------------------------------------

KEY_CASES = (
    # DevTools key event, what it is
    ({"key": "Escape", "code": "Escape", "windowsVirtualKeyCode": 27}, "Escape"),
    ({"key": " ", "code": "Space", "windowsVirtualKeyCode": 32, "text": " "}, "Space"),
    ({"key": "p", "code": "KeyP", "windowsVirtualKeyCode": 80, "text": "p"}, "P"),
)


def check_keys(session):
    problems = []
    for event, name in KEY_CASES:
        game = open_headless(session, "dolve", DESKTOP, touch=False)
        if paused(dump(game, 0)):
            problems.append("the round was paused before %s was pressed" % name)
            continue
        game.b.send("Input.dispatchKeyEvent", dict(event, type="keyDown"))
        game.b.send("Input.dispatchKeyEvent", dict(event, type="keyUp"))
        if not paused(dump(game)):
            problems.append("%s did not pause the round in a desktop browser" % name)
            continue
        game.b.send("Input.dispatchKeyEvent", dict(event, type="keyDown"))
        game.b.send("Input.dispatchKeyEvent", dict(event, type="keyUp"))
        if paused(dump(game)):
            problems.append("%s again did not resume the round" % name)
    return problems


PAINT_HINT_CASES = (
    # the page, touch first, the line paint mode shows on how to leave it
    ("a phone", wt.PHONE, True, "Tap outside the board to cancel"),
    ("a computer", DESKTOP, False, "Tap outside the board or press Esc to cancel"),
)


def check_paint_hint(session):
    """Paint mode names Esc only where there is a keyboard at hand."""
    problems = []
    for what, metrics, touch, line in PAINT_HINT_CASES:
        game = open_headless(session, "dolve", metrics, touch)
        paint = [o for o in dump(game, 0)["objects"] if o.get("file") == "powerup_paint.png" and o.get("visible")]
        if not paint:
            problems.append("%s: no paint button on the game screen" % what)
            continue
        game.run("tap %g %g" % (paint[0]["x"], paint[0]["y"]))
        if not shown_text(dump(game, 1000), line):
            problems.append("%s: paint mode does not say %r" % (what, line))
    return problems


# ---- landscape ---------------------------------------------------------------------------

LANDSCAPE_CASES = (
    # the page turned to, touch, whether the notice shows and the round pauses
    ("a phone on its side", SIDEWAYS_PHONE, True, True),
    ("a computer's wide window", DESKTOP, False, False),
    ("a laptop's wide touch screen", DESKTOP, True, False),
    ("a tablet on its side", SIDEWAYS_TABLET, True, False),
)


def check_landscape(session):
    problems = []
    notice = "getComputedStyle(document.getElementById('upright')).display !== 'none'"
    for what, metrics, touch, sideways in LANDSCAPE_CASES:
        game = open_headless(session, "dolve", wt.PHONE, touch)
        game.b.send("Emulation.setDeviceMetricsOverride", metrics)
        time.sleep(0.3)
        shown, state = game.b.evaluate(notice), dump(game)
        if shown != sideways:
            problems.append("%s: the notice to turn the phone upright is %s" % (what, "shown" if shown else "not shown"))
        if paused(state) != sideways:
            problems.append("%s: the round is %s" % (what, "paused" if paused(state) else "still running"))
        if sideways:
            # Upright again, the notice goes and the paused round waits for the player.
            game.b.send("Emulation.setDeviceMetricsOverride", wt.PHONE)
            time.sleep(0.3)
            if game.b.evaluate(notice):
                problems.append("upright again, the notice is still shown")
            if not paused(dump(game)):
                problems.append("upright again, the round went on by itself")
    return problems


def fills_page(browser):
    """Whether the game's picture covers the canvas edge to edge (the visible content area is
    whole content units, so up to one may be left), and what it leaves, in device pixels."""
    v = browser.evaluate("dolve.view()")
    canvas = browser.evaluate("[document.getElementById('game').width, document.getElementById('game').height]")
    gaps = (canvas[0] - v["w"] * v["scale"], canvas[1] - v["h"] * v["scale"])
    return all(abs(g) <= v["scale"] for g in gaps), gaps


TURN_CASES = (
    # opened at, turned to
    ("opened on its side, turned upright", SIDEWAYS_PHONE, wt.PHONE),
    ("opened upright, turned on its side and back", wt.PHONE, wt.PHONE),
)


def check_turned_upright(session):
    problems = []
    for what, first, upright in TURN_CASES:
        game = open_headless(session, "menu", first)
        game.b.send("Emulation.setDeviceMetricsOverride", SIDEWAYS_PHONE)
        time.sleep(0.3)
        game.b.send("Emulation.setDeviceMetricsOverride", upright)
        time.sleep(0.3)
        dump(game, 100)
        filled, gaps = fills_page(game.b)
        if not filled:
            problems.append("%s: the game leaves %g by %g device pixels of the page empty" % ((what,) + gaps))
    return problems


# ---- a page that changes shape ------------------------------------------------------------

def content_of(css_w, css_h):
    """The content area the game lays out for a page of this CSS size."""
    if css_w > 0.75 * css_h:
        return 640, 960
    scale = max(css_w / 640.0, css_h / 960.0)
    return min(640, math.floor(css_w / scale + 0.5)), min(960, math.floor(css_h / scale + 0.5))


def cut_off(state):
    """The texts and controls shown on the visible area that reach past its edges."""
    w, h, out = state["w"], state["h"], []
    for o in state["objects"]:
        if not o.get("visible") or o.get("alpha", 1) <= 0.01:
            continue
        boxes = []
        if o.get("kind") == "text" and o.get("text", "").strip():
            boxes.append((o["x"] - o["width"] / 2, o["y"] - o["height"] / 2, o["x"] + o["width"] / 2, o["y"] + o["height"] / 2))
        if "touch" in o:
            boxes.append(tuple(o["touch"]))
        for x1, y1, x2, y2 in boxes:
            shown = x2 > 0.5 and x1 < w - 0.5 and y2 > 0.5 and y1 < h - 0.5
            if shown and (x1 < -0.5 or y1 < -0.5 or x2 > w + 0.5 or y2 > h + 0.5):
                out.append("%s [%g,%g - %g,%g]" % (o.get("text") or o.get("file") or o.get("kind"), x1, y1, x2, y2))
    return out


def phone(width, height):
    return {"width": width, "height": height, "deviceScaleFactor": 3, "mobile": True}


RESHAPES = (
    # the page's new shape, and what the round is doing when it changes
    (phone(390, 788), "a move under way"),
    (phone(390, 844), "the pause menu sliding in"),
    (phone(412, 915), "a move under way"),
    (phone(360, 640), "the pause menu sliding in"),
    (phone(390, 844), "at rest"),
)


def check_reshaped(session):
    """The browser's bars showing and hiding, a phone of another shape: mid-round and under the
    pause menu, the game lays out again for every change, filling the page with nothing cut off,
    and the round plays on."""
    problems = []
    game = open_headless(session, "dolve")
    for metrics, when in RESHAPES:
        what = "%dx%d, %s" % (metrics["width"], metrics["height"], when)
        pausing = "pause" in when
        if pausing:
            game.run("key escape")
            game.run("wait 200")
        elif "move" in when:
            move = wt.next_move(wt.blocks(dump(game, 0)), 0)
            if move:
                game.run(move)
            game.run("wait 40")
        game.b.send("Emulation.setDeviceMetricsOverride", metrics)
        time.sleep(0.3)
        state = dump(game, 1500)
        game.view = game.b.evaluate("dolve.view()")
        want = content_of(metrics["width"], metrics["height"])
        if (state["w"], state["h"]) != want:
            problems.append("%s: the game is laid out for %gx%g, not %gx%g" % ((what, state["w"], state["h"]) + want))
        filled, gaps = fills_page(game.b)
        if not filled:
            problems.append("%s: the game leaves %g by %g device pixels of the page empty" % ((what,) + gaps))
        problems += ["%s: %s is cut off" % (what, c) for c in cut_off(state)]
        if pausing:
            if not paused(state):
                problems.append("%s: the pause menu is not on screen" % what)
            game.run("key escape")
            game.run("wait 1000")
    # The round plays on, on the board where it now stands.
    before = wt.moves_left(dump(game, 0))
    move = wt.next_move(wt.blocks(dump(game, 0)), 1)
    if move:
        game.run(move)
    after = wt.moves_left(dump(game, 1500))
    if before is None or after is None or not after < before:
        problems.append("after the changes a move did not count (moves left %s, then %s)" % (before, after))
    return problems


# ---- the wheel ----------------------------------------------------------------------------

def first_line(state, text):
    for o in state["objects"]:
        if o.get("text") == text and o.get("visible"):
            return o["y"]
    return None


def check_wheel(session):
    game = open_headless(session, "menu", DESKTOP)
    trophy = [o for o in dump(game, 0)["objects"] if o.get("file") == "button_trophy_normal.png"]
    if not trophy:
        return ["no achievements button on the menu"]
    game.run("tap %g %g" % (trophy[0]["x"], trophy[0]["y"]))
    line = "0 OF 11 UNLOCKED"
    top = first_line(dump(game), line)
    if top is None:
        return ["the achievements view did not open"]
    x, y = game.page_point(game.view["w"] / 2, game.view["h"] / 2)

    def turn(delta_y):
        game.b.send("Input.dispatchMouseEvent",
                    {"type": "mouseWheel", "x": x, "y": y, "deltaX": 0, "deltaY": delta_y})
        return first_line(dump(game, 100), line)

    problems = []
    down = turn(100)  # a notch towards the player: the list moves up
    if down is None or not down < top:
        problems.append("a notch of the wheel left the list at %s (it was at %s)" % (down, top))
    bottom = turn(100000)
    if turn(100) != bottom:
        problems.append("the wheel moved the list past its last line")
    if turn(-100000) != top:
        problems.append("back up, the list is not at its top again")
    return problems


# ---- watching ----------------------------------------------------------------------------


def data_files(browser):
    """Every file of the page's documents folder with its text."""
    return browser.evaluate("Object.fromEntries(FS.readdir('/data').filter((n) => n[0] !== '.')"
                            ".map((n) => [n, dolve.readFile('/data/' + n)]))")


def check_watch(session):
    """The best round, kept in the page's profile, is watched from its leaderboard to its end,
    and watching changes nothing the page keeps."""
    game = open_headless(session, "dolve")
    _, dumps, _ = wt.play_round(game, shot_after=-1, cancel_at=-1, second_finger_at=-1)
    results = dumps[-1]
    if results["scene"] != "gamescore":
        return ["the round ended on %s, not its results" % results["scene"]]
    score = next((e["value"] for e in results["events"] if e.get("op") == "submitScore"), None)
    tap_text(game, "MENU")
    icon = [o for o in dump(game, 0)["objects"] if o.get("file") == "button_leaderboard_normal.png"]
    if not icon:
        return ["no leaderboards button on the menu"]
    game.run("tap %g %g" % (icon[0]["x"], icon[0]["y"]))
    state = dump(game)
    if not shown_text(state, "WATCH THE BEST ROUND"):
        return ["the leaderboard of a played board offers no WATCH THE BEST ROUND"]
    before = data_files(game.b)
    state = tap_text(game, "WATCH THE BEST ROUND")
    problems = []
    if not (state["scene"] == "dolve" and shown_text(state, "CLOSE") and shown_text(state, "PAUSE")):
        problems.append("WATCH THE BEST ROUND did not open the round (at %s)" % state["scene"])
    game.run("key 4")
    for _ in range(60):
        if shown_text(state, "END"):
            break
        state = dump(game, 2000)
    if not (shown_text(state, "END") and shown_text(state, str(score))):
        problems.append("the watched round did not play to its end at the round's score (%s)" % score)
    game.run("key escape")
    state = dump(game, 500)
    if not shown_text(state, "WATCH THE BEST ROUND") or shown_text(state, "END"):
        problems.append("closing the watch did not bring the leaderboard back")
    if data_files(game.b) != before:
        problems.append("watching changed the page's kept files")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", default="build-web")
    parser.add_argument("--dolve", default="build/dolve")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        raise wt.Failure("no page in %s: run make web first" % args.site)
    failed = []
    with wt.Session(args.site) as session:
        checks = (("loading screen", lambda: check_loading_screen(session, args.dolve)),
                  ("compression and fonts", lambda: check_compression(session)),
                  ("offline and installable", lambda: check_offline(session)),
                  ("first visit", lambda: check_first_visit(session)),
                  ("sound from the first touch", lambda: check_first_touch_sound(session, args.dolve)),
                  ("Back", lambda: check_back(session)),
                  ("Back after a round", lambda: check_back_after_a_round(session)),
                  ("a round's end", lambda: check_round_end(session)),
                  ("keys", lambda: check_keys(session)),
                  ("paint mode's hint", lambda: check_paint_hint(session)),
                  ("landscape", lambda: check_landscape(session)),
                  ("turned upright", lambda: check_turned_upright(session)),
                  ("reshaped mid-round", lambda: check_reshaped(session)),
                  ("wheel", lambda: check_wheel(session)),
                  ("watching the best round", lambda: check_watch(session)))
        for name, check in checks:
            try:
                problems = check()
            except wt.Failure as e:
                problems = [str(e)]
            wt.log("%s: %s" % (name, "ok" if not problems else "FAILED"))
            failed += ["%s: %s" % (name, p) for p in problems]
    if failed:
        raise wt.Failure("\n".join(failed))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except wt.Failure as e:
        print("page-test: FAILED: %s" % e, file=sys.stderr)
        sys.exit(1)
