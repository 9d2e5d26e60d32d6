"""The server as a stranger meets it, with only the app id every client has, trying what an
attacker tries next: records that would stop the replayer, limits spelled around, rows and
columns written by hand, logs filled, bodies no client sends. Each is refused, and the honest
players beside it are served."""

import concurrent.futures
import contextlib
import http.client
import json
import os
import pwd
import subprocess

from game import Rest

MOVES = "CgkDolveBoard001"
# A few addresses the proxy on the server's machine would have seen (the server trusts the
# address a loopback proxy passes on, and counts sign-ups per address).
_addresses = iter("10.%d.%d.%d" % (a, b, c) for a in range(20, 255) for b in range(256) for c in range(1, 255))


def address():
    return next(_addresses)


def sign_up(rest, device):
    """A new account, from an address of its own."""
    return rest.sign_up(device, address=address())["sessionToken"]


def edit(record_edit, record, how):
    """The record edited (how is bytes: a name may be no UTF-8 at all)."""
    return subprocess.run([record_edit, how], input=record.encode(), capture_output=True, check=True).stdout \
        .decode().strip()


def columns(servers):
    """Every column of every table, and the sessions there are."""
    cols = servers.psql("SELECT table_name || '.' || column_name FROM information_schema.columns "
                        "WHERE table_schema = 'public' ORDER BY 1")
    return cols, servers.psql('SELECT COUNT(*) FROM "_Session"').strip()


class Rounds:
    """Honest players of the tests below: new accounts, each with a round played on a ticket the
    server issued to it (a ranked round is its player's own), not yet sent."""

    def __init__(self, servers, dolve, work):
        self.servers, self.dolve, self.work = servers, dolve, work

    def players(self, n, name):
        """[(client, token, record, score)], the client on an address of its own."""
        import load_test
        return load_test.players_with_rounds(self.servers.url, self.dolve, self.work, n, name)


def poisoned_records(servers, played, record_edit, check):
    """Records that once stopped the replayer, sent by two players while sixteen honest ones send
    theirs: each is refused with its reason, every honest one is kept."""
    rest = Rest(servers.url, address())
    players = played.players(16, "beside-poison")
    _, _, record, score = players[0]
    poisons = [("a mode that is not UTF-8", edit(record_edit, record, b"mode=\xff\xfe")),
               ("a mode with a quote, a backslash and a line's end", edit(record_edit, record, b'mode=a"\\\n'))]
    attackers = [sign_up(rest, "poison-device-%04d" % i) for i in range(2)]

    def attack(i):
        token = attackers[i % 2]
        _, text = poisons[i % 2]
        return i % 2, rest.call("submitScore", {"board": MOVES, "value": score, "key": "poison-%05d" % i,
                                                "record": text}, token)

    def play(i):
        client, token, record, score = players[i]
        return client.post("/functions/submitScore", {"board": MOVES, "value": score, "key": "beside-%05d" % i,
                                                      "record": record}, token)

    with concurrent.futures.ThreadPoolExecutor(24) as pool:
        attacks = [pool.submit(attack, i) for i in range(40)]
        plays = [pool.submit(play, i) for i in range(len(players))]
        answers = [f.result() for f in plays]
        refused = [f.result() for f in attacks]
    kept = sum(1 for status, body in answers if status == 200 and body.get("result", {}).get("accepted"))
    check(kept == len(players), "beside records that stopped the replayer, all %d honest rounds are kept (%d: %s)"
          % (len(players), kept, [b.get("error") for s, b in answers if s != 200][:2]))
    for k, (what, _) in enumerate(poisons):
        mine = [(status, body.get("error", "")) for kind, (status, body) in refused if kind == k]
        check(bool(mine) and all(status == 400 for status, _ in mine),
              "refused as the sender's fault: %s (%s)" % (what, sorted(set(mine))[:2]))


def limits_spelled_around(servers, check):
    """Calls a minute are counted as the server routes them: however a URL spells the function,
    an account (or an address) gets its minute's share and no more."""
    rest = Rest(servers.url, address())
    cases = [
        # (what, function, params, limit, how the call is sent)
        ("a query string", "profile", {}, 60, "/functions/profile?x=1"),
        ("a %-escape", "profile", {}, 60, "/functions/%70rofile"),
        ("a trailing slash", "profile", {}, 60, "/functions/profile/"),
        ("a doubled slash", "profile", {}, 60, "//functions/profile"),
        ("every spelling by turns", "profile", {}, 60, "mixed"),
        ("submitScore with a %-escape", "submitScore", {"board": MOVES, "value": 1, "key": "spelled-01"}, 30,
         "/functions/%73ubmitScore"),
        ("leaderboard with a query string", "leaderboard", {"board": MOVES, "scope": "all"}, 120,
         "/functions/leaderboard?a=b"),
        ("rename with a %-escape", "rename", {"name": "Spelled"}, 20, "/functions/%72ename"),
        ("unlock with a query string", "unlock", {"id": "CgkDolveAchv0001"}, 60, "/functions/unlock?"),
        ("transferCode with a %-escape", "transferCode", {}, 5, "/functions/transfer%43ode"),
    ]
    spellings = ["/functions/%s?x=1", "/functions/%s/", "//functions/%s", "/functions/%s#x"]
    for i, (what, fn, params, limit, how) in enumerate(cases):
        token = sign_up(rest, "spelling-device-%04d" % i)
        calls = limit + 15
        answers = []
        for k in range(calls):
            path = (spellings[k % len(spellings)] % fn) if how == "mixed" else how
            status, j = rest.request("POST", path, params, token=token)
            answers.append(0 if status == 200 else j.get("code", status))
        # Heard: not refused for the rate; served: answered by the function (its result, or its
        # refusal of the input), not by a router that found no such function.
        heard = sum(1 for a in answers if a != 100)
        served = sum(1 for a in answers if a in (0, 142))
        check(served >= 1 and heard <= limit,
              "%s: %d of %d calls heard, %d served (at most %d a minute)" % (what, heard, len(answers), served, limit))

    # Without an account: sign-ups and transfer-code guesses, per address.
    per_address = [
        ("sign-ups with a query string", lambda k, ip: rest.request(
            "POST", "/users?x=%d" % k, {"authData": {"anonymous": {"id": "many-signups-%06d-%s" % (k, ip)}}},
            headers={"X-Forwarded-For": ip})[0] in (200, 201), 20),
        ("sign-ups each claiming another first address", lambda k, ip: rest.request(
            "POST", "/users", {"authData": {"anonymous": {"id": "spoofed-signups-%06d" % k}}},
            headers={"X-Forwarded-For": "192.0.2.%d, %s" % (k % 250, ip)})[0] in (200, 201), 20),
        ("transfer-code guesses with a %-escape", lambda k, ip: rest.request(
            "POST", "/functions/%72edeemTransfer", {"code": "ABCDEFG%d" % (k % 10)},
            headers={"X-Forwarded-For": ip})[1].get("code") != 100, 10),
        ("transfer-code guesses with a query string", lambda k, ip: rest.request(
            "POST", "/functions/redeemTransfer?k=%d" % k, {"code": "HJKMNPQ%d" % (k % 10)},
            headers={"X-Forwarded-For": ip})[1].get("code") != 100, 10),
    ]
    for what, attempt, limit in per_address:
        ip = address()
        heard = sum(1 for k in range(limit + 15) if attempt(k, ip))
        check(1 <= heard <= limit, "%s: %d of %d heard from one address (at most %d a minute)"
              % (what, heard, limit + 15, limit))


def limits_across_processes(servers, check):
    """With several Parse processes, a limit is the same whichever process answers: the calls of
    one account (or one address) sent to every process in turn, straight to each process's own
    address, are heard no more often than one process would hear them."""
    urls = servers.process_urls
    if os.environ.get("SERVER_PROCESSES") == "1":
        print("one Parse process (SERVER_PROCESSES=1): its limits are its own, none shared")
        return
    check(len(urls) > 1, "the server runs %d Parse processes behind one address" % len(urls))
    cases = [
        # (what, function, params, limit a minute)
        ("rename", "rename", {"name": "Everywhere"}, 20),
        ("submitScore", "submitScore", {"board": MOVES, "value": 1, "key": "everywhere-01"}, 30),
        ("profile", "profile", {}, 60),
    ]
    for i, (what, fn, params, limit) in enumerate(cases):
        ip = address()
        token = Rest(urls[0], ip).sign_up("everywhere-device-%04d" % i)["sessionToken"]
        answers = []
        for k in range(limit + 3 * len(urls)):
            status, j = Rest(urls[k % len(urls)], ip).request("POST", "/functions/" + fn, params, token=token)
            answers.append(0 if status == 200 else j.get("code", status))
        heard = sum(1 for a in answers if a != 100)
        served = sum(1 for a in answers if a in (0, 142))
        check(served >= 1 and heard <= limit, "%s sent to %d processes in turn: %d of %d heard (at most %d a minute)"
              % (what, len(urls), heard, len(answers), limit))
    ip = address()
    signups = sum(1 for k in range(20 + 3 * len(urls)) if Rest(urls[k % len(urls)]).request(
        "POST", "/users", {"authData": {"anonymous": {"id": "everywhere-signup-%04d" % k}}},
        headers={"X-Forwarded-For": ip})[0] in (200, 201))
    check(1 <= signups <= 20, "sign-ups from one address sent to %d processes in turn: %d heard (at most 20 a minute)"
          % (len(urls), signups))


def sessions_across_processes(servers, check):
    """A session ended on one Parse process is ended on every other at once, though another had
    just served it (and would have kept its account in its own cache)."""
    urls = servers.process_urls
    if len(urls) < 2:
        return
    ip = address()
    token = Rest(urls[0], ip).sign_up("ended-everywhere-device")["sessionToken"]
    served = [Rest(url, ip).call("profile", {}, token)[0] for url in urls]
    check(served == [200] * len(urls), "a new session is served by every process (%s)" % served)
    status, _ = Rest(urls[0], ip).request("POST", "/logout", {}, token=token)
    after = [Rest(url, ip).call("profile", {}, token) for url in urls[1:]]
    check(status == 200 and all(s == 400 and j.get("code") == 209 for s, j in after),
          "logged out on one process, the session is refused by the %d others (%s)"
          % (len(after), [(s, j.get("code")) for s, j in after]))


def hand_made_rows(servers, check):
    """No client writes a session row or adds a column to any class, whatever the route:
    Parse's own classes (_Session, _Installation, _Role, _Audience, _Hooks, _Schema...) and the
    game's."""
    rest = Rest(servers.url, address())
    token = sign_up(rest, "hand-made-rows-01")
    many = {"f%03d" % i: i for i in range(100)}
    cases = [
        ("a session of one's own, with 100 fields", "POST", "/sessions", many),
        ("a session through its class", "POST", "/classes/_Session", {"extra": 1}),
        ("a session through its class, %-escaped", "POST", "/classes/%5FSession", {"extra": 1}),
        ("a session through a batch", "POST", "/batch",
         {"requests": [{"method": "POST", "path": "/parse/sessions", "body": {"extra": 1}}]}),
        ("one's own session row changed", "PUT", "/sessions/me", {"extra": 1}),
        ("an installation", "POST", "/installations",
         {"deviceType": "android", "installationId": "0123456789abcdef", "extra": 1}),
        ("a role", "POST", "/roles", {"name": "admins", "ACL": {"*": {"read": True}}, "extra": 1}),
        ("an audience", "POST", "/push_audiences", {"name": "all", "query": "{}"}),
        ("a hook", "POST", "/hooks/functions", {"functionName": "x", "url": "http://127.0.0.1:1/x"}),
        ("a schema", "POST", "/schemas/Cheat", {"className": "Cheat", "fields": {"x": {"type": "String"}}}),
        ("a field on a game class", "PUT", "/schemas/Score", {"className": "Score", "fields": {"x": {"type": "String"}}}),
        ("a score with a new field", "POST", "/classes/Score", {"board": MOVES, "value": 1, "cheat": 1}),
        ("a field on one's own account", "PUT", "/users/me", {"extra": 1}),
        ("the app's config", "PUT", "/config", {"params": {"x": 1}}),
        ("a push", "POST", "/push", {"where": {}, "data": {"alert": "x"}}),
        ("a purge of the sessions", "DELETE", "/purge/_Session", None),
        ("a job", "POST", "/jobs/x", {}),
        ("a file", "POST", "/files/x.txt", {"x": 1}),
    ]
    for what, method, path, body in cases:
        before = columns(servers)
        status, answer = rest.request(method, path, body, token=token)
        after = columns(servers)
        check(status >= 400, "refused: %s (%d %s)" % (what, status, str(answer.get("error", ""))[:80]))
        check(before == after, "and no column or session was added: %s" % what)
    # An account made with fields of its own: made, but with none of them.
    before = columns(servers)
    status, _ = rest.request("POST", "/users", dict(many, authData={"anonymous": {"id": "with-fields-0001"}}),
                             headers={"X-Forwarded-For": address()})
    check(status in (200, 201) and columns(servers)[0] == before[0],
          "an account sent with 100 fields is made without a column for any (%d)" % status)


def odd_bodies(servers, check):
    """What no client sends is the client's error (400), never the server's (500)."""
    rest = Rest(servers.url, address())
    token = sign_up(rest, "odd-bodies-00001")
    deep = "[" * 10000 + "]" * 10000
    calls = json.dumps({"requests": [{"method": "POST", "path": "/parse/functions/profile", "body": {}}] * 50})
    cases = [
        ("a batch of 50 calls", "/batch", calls.encode()),
        ("a batch of 50 calls, spelt otherwise", "/Batch/?x=1", calls.encode()),
        ("a batch of nothing", "/batch", b"{}"),
        ("a batch that is not a list", "/batch", b'{"requests": 5}'),
        ("a batch of odd requests", "/batch", b'{"requests": [5, null, {"path": 7}]}'),
        ("a batch to another server", "/batch", b'{"requests": [{"method": "POST", "path": "/x/functions/profile"}]}'),
        ("JSON 10,000 deep", "/functions/profile", deep.encode()),
        ("JSON 10,000 deep in a parameter", "/functions/leaderboard",
         ('{"board": ' + deep + ', "scope": "all"}').encode()),
        ("a batch 10,000 deep", "/batch", ('{"requests": ' + deep + '}').encode()),
    ]
    for what, path, raw in cases:
        status, answer = rest.request("POST", path, raw=raw, token=token)
        check(400 <= status < 500, "a client's error: %s (%d %s)" % (what, status, str(answer)[:80]))
    for name in ("constructor", "__proto__", "toString", "hasOwnProperty"):
        status, answer = rest.call("leaderboard", {"board": name, "scope": "all"}, token)
        check(status == 400 and "unknown leaderboard" in answer.get("error", ""),
              "the board %s is unknown (%d %s)" % (name, status, answer.get("error", "")[:60]))
        status, answer = rest.call("submitScore", {"board": name, "value": 1, "key": "proto-board"}, token)
        check(status == 400 and "unknown leaderboard" in answer.get("error", ""),
              "and takes no score (%d %s)" % (status, answer.get("error", "")[:60]))


def log_text(servers):
    text = ""
    for name in sorted(os.listdir(servers.logs_dir)):
        with open(os.path.join(servers.logs_dir, name), errors="replace") as f:
            text += f.read()
    return text


def logs_hold_no_input(servers, honest, check):
    """A refused call is one line of the log, saying what and why; no record, no device id and no
    transfer code is ever in it, and the server's output is still read long after it started."""
    rest = Rest(servers.url, address())
    record, score = honest[0], honest[1]
    token = sign_up(rest, "log-filler-00001")
    big = (record * (120 * 1024 // len(record) + 1))[:120 * 1024]
    before = len(log_text(servers))
    for i in range(5):
        rest.call("submitScore", {"board": MOVES, "value": score, "key": "log-filler-%02d" % i, "record": big}, token)
    rest.call("redeemTransfer", {"code": "ZZZZZZZZ"}, None)
    # Sign-ups of one device at once race for its row: the losers' errors hold its id.
    device = "secret-device-id-%s" % os.urandom(6).hex()
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        list(pool.map(lambda _: rest.request("POST", "/users", {"authData": {"anonymous": {"id": device}}},
                                             headers={"X-Forwarded-For": address()}), range(8)))
    rest.call("rename", {"name": "<b>" * 30}, token)
    text = log_text(servers)
    grown = text[before:]
    lines = [line for line in grown.splitlines() if "refused" in line]
    check(any("submitScore" in line and "record" in line for line in lines),
          "a refused submission is logged with its reason (%s)" % (lines[:1],))
    check(len(grown) < 5 * 1024, "six refusals and a race of sign-ups write %d bytes of log" % len(grown))
    check(record[100:164] not in text and big[-64:] not in text, "no part of a record is in the log")
    check(device not in text, "no device id is in the log")
    check("ZZZZZZZZ" not in text, "no transfer code is in the log")
    check(all(len(line) <= 400 for line in text.splitlines()), "every line of the log is short")


def query_plans(servers, check):
    """Every query the server runs finds its rows through an index, on tables of 20,000 players."""
    servers.psql("""
      INSERT INTO "_User" ("objectId", "createdAt", "updatedAt", "displayName", "authData")
        SELECT 'plan' || g, now(), now(), 'Player' || g, jsonb_build_object('anonymous', jsonb_build_object('id', 'plan-device-' || g))
        FROM generate_series(1, 20000) g;
      INSERT INTO "_Session" ("objectId", "createdAt", "updatedAt", "sessionToken", "user", "expiresAt")
        SELECT 'plans' || g, now(), now(), 'r:plan' || g, 'plan' || g, now() + interval '1 day' FROM generate_series(1, 20000) g;
      INSERT INTO "Unlock" ("objectId", "createdAt", "updatedAt", "user", achievement, "unlockedAt")
        SELECT 'planu' || g, now(), now(), 'plan' || g, 'CgkDolveAchv0001', now() FROM generate_series(1, 20000) g;
      INSERT INTO "Transfer" ("objectId", "createdAt", "updatedAt", code, "user", "expiresAt", used)
        SELECT 'plant' || g, now(), now(), 'PLAN' || g, 'plan' || g, now(), true FROM generate_series(1, 20000) g;
      INSERT INTO "Best" ("objectId", "createdAt", "updatedAt", "user", board, period, value, "rankKey", "reachedAt")
        SELECT 'planb' || g, now(), now(), 'plan' || g, 'CgkDolveBoard002', 'all', g % 5000, -(g % 5000), now()
        FROM generate_series(1, 20000) g;
      INSERT INTO "Score" ("objectId", "createdAt", "updatedAt", "user", board, value, "key", week)
        SELECT 'plans' || g, now(), now(), 'plan' || g, 'CgkDolveBoard002', g % 5000, 'k' || g, 'w2027-01-04'
        FROM generate_series(1, 20000) g;
      ANALYZE;
    """)
    me = "plan77"
    queries = [
        ("a session found by its token", """SELECT * FROM "_Session" WHERE "sessionToken" = 'r:plan77'"""),
        ("an account found by its id", """SELECT * FROM "_User" WHERE "objectId" = 'plan77'"""),
        ("an account found by its device", """SELECT * FROM "_User" WHERE "authData"->'anonymous'->>'id' = 'plan-device-77'"""),
        ("an account's sessions", """SELECT * FROM "_Session" WHERE "user" = 'plan77'"""),
        ("an account's unlocks", """SELECT achievement FROM "Unlock" WHERE "user" = '%s'""" % me),
        ("an account's bests", """SELECT board FROM "Best" WHERE "user" = '%s' AND period = 'all'""" % me),
        ("a board's top ten", """SELECT value FROM "Best" b WHERE b.board = 'CgkDolveBoard002' AND b.period = 'all'
                                 ORDER BY b."rankKey", b."reachedAt", b."user" LIMIT 10"""),
        ("the players above one", """SELECT value FROM "Best" b WHERE b.board = 'CgkDolveBoard002' AND b.period = 'all'
             AND (b."rankKey", b."reachedAt", b."user") < (SELECT "rankKey", "reachedAt", "user" FROM "Best"
             WHERE "user" = 'plan77' AND board = 'CgkDolveBoard002' AND period = 'all')
             ORDER BY b."rankKey" DESC, b."reachedAt" DESC, b."user" DESC LIMIT 2"""),
        ("a transfer code taken", """SELECT "user" FROM "Transfer" WHERE code = 'PLAN77' AND NOT used AND "expiresAt" > now()"""),
        ("a score kept once", """SELECT 1 FROM "Score" WHERE "user" = 'plan77' AND "key" = 'k1'"""),
    ]
    for what, sql in queries:
        plan = json.loads(servers.psql("EXPLAIN (FORMAT JSON) " + sql))[0]["Plan"]
        nodes, scans = [plan], []
        while nodes:
            n = nodes.pop()
            scans.append(n["Node Type"] + (" on " + n["Relation Name"] if "Relation Name" in n else ""))
            nodes += n.get("Plans", [])
        seq = [s for s in scans if s.startswith("Seq Scan")]
        check(not seq, "%s uses an index (%s)" % (what, ", ".join(scans)))
    servers.psql("""
      DELETE FROM "Score" WHERE "objectId" LIKE 'plans%'; DELETE FROM "Best" WHERE "objectId" LIKE 'planb%'; DELETE FROM "Transfer" WHERE "objectId" LIKE 'plant%';
      DELETE FROM "Unlock" WHERE "objectId" LIKE 'planu%'; DELETE FROM "_Session" WHERE "objectId" LIKE 'plans%';
      DELETE FROM "_User" WHERE "objectId" LIKE 'plan%'; ANALYZE;""")


def replayers_apart(servers, played, check):
    """The replayers, which read what strangers send, run as a user of their own, with limits on
    their memory and time, and can read nothing of the server's: not the master key, not the
    database's password, not Parse Server's environment (which held the database's address)."""
    if os.geteuid() != 0:
        print("skip the replayers' user: only a server run as root can start them as another user")
        return
    client, token, record, score = played.players(1, "replayer-user")[0]
    client.post("/functions/submitScore", {"board": MOVES, "value": score, "key": "replayer-user-01", "record": record},
                token)
    replayers = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                args = f.read().split(b"\0")
            if args[0].startswith(servers.replayers_dir.encode()) and b"--verify" in args:
                replayers[int(pid)] = os.stat("/proc/" + pid).st_uid
        except OSError:
            pass
    own = pwd.getpwnam("dolve-replay")
    node = os.stat("/proc/%d" % servers.parse.pid).st_uid
    check(bool(replayers) and set(replayers.values()) == {own.pw_uid} and node != own.pw_uid,
          "the replayers run as dolve-replay, not as Parse Server's user (%s)" % sorted(set(replayers.values())))
    for pid in list(replayers)[:1]:
        with open("/proc/%d/limits" % pid) as f:
            limits = {line[:26].strip(): line[26:].split() for line in f.read().splitlines()[1:]}
        check(limits.get("Max address space", [""])[0] == str(512 << 20) and limits.get("Max cpu time", [""])[0] == "120",
              "with limits on memory and processor time (%s, %s)" % (limits.get("Max address space"),
                                                                     limits.get("Max cpu time")))
    secrets = [("the master key", os.path.join(servers.parse_dir, "master.key")),
               ("the database's password", os.path.join(servers.data_dir, "postgres.password")),
               ("Parse Server's environment", "/proc/%d/environ" % servers.parse.pid),
               ("the database's files", os.path.join(servers.pg_dir, "PG_VERSION")),
               ("the log", os.path.join(servers.logs_dir, "server.log"))]
    for what, path in secrets:
        read = subprocess.run(["cat", path], user=own.pw_uid, group=own.pw_gid, extra_groups=[], capture_output=True)
        check(read.returncode != 0 and b"Permission denied" in read.stderr and os.path.exists(path),
              "the replayers' user cannot read %s" % what)


def honest_beside_floods(servers, played, record_edit, check):
    """While sixteen connections send the longest records the server takes and sixteen more flood
    a function by another spelling of its URL, every honest player's round is kept (how long they
    take is make server-load's to print, not a test's to judge)."""
    import load_test
    players = played.players(20, "beside-floods")
    latencies, failures, rate, length = load_test.under_attack(servers.url, players, record_edit, attackers=16,
                                                               bypassers=16, seconds=8)
    check(len(latencies) == len(players) and not failures,
          "beside %.0f records of %d characters and %.0f calls by another spelling a second, all %d honest "
          "submissions are kept (%s)" % (rate["records"], length, rate["bypass"], len(latencies), failures[:2]))


def balancer_figures(servers):
    """HAProxy's figures of each Parse process, from its stats socket: [{field: value} per process]
    (scur: the calls it has in hand now; wretr, wredis: calls sent again, to it or elsewhere)."""
    import socket
    with socket.socket(socket.AF_UNIX) as s:
        s.connect(servers.balancer_socket)
        s.sendall(b"show stat\n")
        text = b"".join(iter(lambda: s.recv(65536), b"")).decode()
    rows = text.splitlines()
    head = rows[0].lstrip("# ").split(",")
    found = {}
    for row in rows[1:]:
        fields = dict(zip(head, row.split(",")))
        if fields.get("pxname") == "parse" and fields.get("svname", "").startswith("parse"):
            found[int(fields["svname"][5:])] = {k: int(v) if v.isdigit() else v for k, v in fields.items()}
    return [found.get(i, {}) for i in range(len(servers.parses))]


def killed_under_load(servers, played, check):
    """One Parse process killed (SIGKILL) while it holds players' calls, and a replayer beside
    it: the balancer sends it nothing more, the process is started again, and every round is
    kept once, a player seeing at most one call answered with an error and sent again (as the
    game's queue sends it again, under the same key). The process is first stopped (SIGSTOP),
    so that calls the balancer sent it are surely in flight, unanswered, when it dies."""
    import load_test
    import signal
    import threading
    if len(servers.parses) < 2:
        print("one Parse process (SERVER_PROCESSES=1): none to kill beside it")
        return
    players = played.players(40, "killed-under-load")
    answered = threading.Semaphore(0)
    tries = [0] * len(players)
    failed = []

    def send(i):
        client, token, record, score = players[i]
        for attempt in range(10):
            tries[i] += 1
            try:
                status, body = client.post("/functions/submitScore", {"board": MOVES, "value": score,
                                                                      "key": "killed-%05d" % i, "record": record}, token)
            except (OSError, ValueError, http.client.HTTPException):
                status, body = 0, {}
            if status == 200 or 400 <= status < 500:
                answered.release()
                return status, body
            failed.append(status)
        return status, body

    victim = servers.parses[1]
    held = 0
    with concurrent.futures.ThreadPoolExecutor(12) as pool:
        sent = [pool.submit(send, i) for i in range(len(players))]
        for _ in range(8):
            answered.acquire()
        os.kill(victim.pid, signal.SIGSTOP)
        # Until its checks fail (a second), the balancer still sends it calls, which it holds.
        for _ in range(100):
            held = balancer_figures(servers)[1].get("scur", 0)
            if held:
                break
            threading.Event().wait(0.02)
        replayer = next(iter(servers.replayers.children), None)
        os.kill(victim.pid, signal.SIGKILL)
        if replayer:
            with contextlib.suppress(ProcessLookupError):
                os.kill(replayer, signal.SIGKILL)
        answers = [f.result() for f in sent]
    # HAProxy sends a call again itself when the process died before it answered a byte (and
    # counts it); else the client gets an error and sends it again under its key.
    figures = balancer_figures(servers)[1]
    resent = figures.get("wretr", 0) + figures.get("wredis", 0)
    check(held > 0 and (resent or failed), "the killed process held %d calls when it died: sent again by the balancer "
          "%d times, by the clients after an error %d times (%s)" % (held, resent, len(failed), sorted(set(failed))))
    kept = sum(1 for status, body in answers if status == 200 and body.get("result", {}).get("accepted"))
    check(kept == len(players), "with a Parse process and a replayer killed under load, all %d rounds are kept "
          "(%d: %s)" % (len(players), kept, [b.get("error") for s, b in answers if s != 200][:2]))
    check(replayer is not None, "a replayer was running when the process was killed")
    rows = servers.psql("SELECT count(*), count(DISTINCT (\"user\", \"key\")) FROM \"Score\" WHERE \"key\" LIKE 'killed-%'")
    check(rows.split() == ["%d|%d" % (len(players), len(players))],
          "each round is kept once, none twice (rows, distinct: %s)" % rows.strip())
    check(max(tries) <= 2, "a player sends a call at most twice (%d players sent one again)"
          % sum(1 for t in tries if t > 1))
    back = None
    for _ in range(300):
        child = servers.parses[1]
        if child is not victim and child.poll() is None:
            status, _ = Rest(servers.process_urls[1]).request("GET", "/health")
            if status == 200:
                back = child
                break
        threading.Event().wait(0.1)
    check(back is not None, "the killed Parse process is started again on its port and answers")
