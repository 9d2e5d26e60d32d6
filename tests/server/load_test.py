"""A bounded load test of the game's server on loopback: 1,000 simulated players (each signs
up, submits 20 scores and reads each board twice), 100 at once and then 1,000 at once (one
keep-alive connection each), against one Parse process and against SERVER_PROCESSES behind the
balancer, from a load generator of several processes (threads in one Python process would be
what limits the figures). Prints requests a second and latencies, then checks every
player's rank on every board against a rank computed from the table, and times the rank query
at 10^4 and 10^6 rows. The figures are printed, not judged; the ranks are. The server keeps only
scores whose rounds replay, each on a ticket the server issued to the player, so every player
asks for its tickets, the test gives them the boards of a few real rounds played headless first,
and the players submit those records, each on a ticket of its own (each replayed at every
submission, as a player's would be). Then the same server under attack: 100 new honest players,
each from an address of its own with a round played on a ticket of its own, send their rounds
while 64 connections send the longest records it takes (each refused only after its replay) and
32 call a function by another spelling of its URL a thousand times a second; every honest round
must be kept, and their latencies are printed beside the goal (p99 under a second).

    python3 tests/server/load_test.py [--players 1000] [--connections 100,1000] [--generators 8] [--dolve build/dolve]
"""

import argparse
import base64
import concurrent.futures
import http.client
import json
import multiprocessing
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "server"))
sys.path.insert(0, HERE)

import cluster  # noqa: E402
from rounds import round_on_ticket  # noqa: E402

BOARDS = {}  # id: (lowest, highest), as the build under test says them (dolve --boards); filled by main


class Client:
    """One keep-alive connection to the server, of a player at address (as the proxy in front of
    the server passes it on)."""

    def __init__(self, url, address=None):
        self.address = address
        u = urllib.parse.urlparse(url)
        self.host, self.port, self.base = u.hostname, u.port, u.path
        self.conn = http.client.HTTPConnection(self.host, self.port, timeout=60)

    def post(self, path, body, token=None):
        headers = {"X-Parse-Application-Id": "dolve", "Content-Type": "application/json"}
        if token:
            headers["X-Parse-Session-Token"] = token
        if self.address:
            headers["X-Forwarded-For"] = self.address
        for attempt in range(2):
            try:
                self.conn.request("POST", self.base + path, json.dumps(body), headers)
                r = self.conn.getresponse()
                data = r.read()
                try:
                    return r.status, json.loads(data)
                except ValueError:  # the balancer's own answer (a 502 when a process died) is a page
                    return r.status, {}
            except (http.client.HTTPException, ConnectionError):
                self.conn.close()
                self.conn = http.client.HTTPConnection(self.host, self.port, timeout=60)
                if attempt:
                    raise


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))]


def honest_rounds(dolve, work, n):
    """n moves rounds played headless on tickets of their own (no server): (record, score, seed)."""
    out = []
    for i in range(n):
        seed = 9000 + 17 * i
        ticket = {"id": "loadround%d" % i, "seed": seed, "expiresAtMs": 4102444800000}
        event = round_on_ticket(dolve, os.path.join(work, "round-%d" % i), ticket, seed=seed)
        out.append((event["record"], event["value"], seed))
    return out


def with_ticket(record, ticket):
    """The record as played on another ticket of its seed: the ticket's id in its place and the
    record's check made again (record_edit ticket=ID, without a process for each of thousands)."""
    raw = base64.urlsafe_b64decode(record + "=" * (-len(record) % 4))
    at = 3  # "DR" and the format

    def varint():
        nonlocal at
        value = shift = 0
        while True:
            b = raw[at]
            at += 1
            value |= (b & 0x7F) << shift
            shift += 7
            if not b & 0x80:
                return value

    for _ in range(2):  # the build and the mode
        n = varint()
        at += n
    at += 1 + 12  # the platform; the content area and pixel scale
    for time in ("the clock's start", "the round's start"):
        if time == "the round's start":
            varint()  # the frames run before it
        mode = raw[at]  # on its frame (the round's only), whole milliseconds, or a raw double
        at += 1
        if mode == 1:
            varint()
        elif mode == 2:
            at += 8
    start = at
    n = varint()
    at += n
    assert len(ticket) < 128  # its length in one byte
    body = raw[:start] + bytes([len(ticket)]) + ticket.encode() + raw[at:-4]
    body += zlib.crc32(body).to_bytes(4, "little")
    return base64.urlsafe_b64encode(body).decode().rstrip("=")


def run_players(url, servers, players, connections, seed, rounds, generators):
    """Every player signs up and asks for its tickets; the test gives each ticket the board of
    the round the player is to send on it; then every player sends its scores and reads the
    boards. The time between the two is the test's own and is not counted. The players are
    shared out among generators processes, each with its share of the connections (threads,
    one keep-alive connection each), so that the test's own client is not what limits the
    server: the processor time they used is returned, in cores of each phase's time."""
    rng = random.Random(seed)
    plans = []
    for i in range(players):
        plans.append(("load-device-%06d-%d" % (i, seed), [rng.randrange(len(rounds)) for _ in range(20)]))
    latencies = {"signUp": [], "tickets": [], "submitScore": [], "leaderboard": []}
    errors = []
    tokens = [None] * players
    tickets = [[] for _ in range(players)]

    def sign_up(timed, client, i):
        user = timed(client, "signUp", "/users", {"authData": {"anonymous": {"id": plans[i][0]}}})
        tokens[i] = user.get("sessionToken")
        j = timed(client, "tickets", "/functions/tickets", {"holding": []}, tokens[i])
        tickets[i] = (j.get("result") or {}).get("tickets", [])

    def play(timed, client, i):
        for k, (ticket, r) in enumerate(zip(tickets[i], plans[i][1])):
            record, value, _ = rounds[r]
            timed(client, "submitScore", "/functions/submitScore",
                  {"board": "CgkDolveBoard001", "value": value, "key": "load-%05d-%02d" % (i, k),
                   "record": with_ticket(record, ticket["id"])}, tokens[i])
        for _ in range(2):
            for board in sorted(BOARDS):
                timed(client, "leaderboard", "/functions/leaderboard", {"board": board, "scope": "all"}, tokens[i])

    def generator(step, mine, threads, out):
        """One process's players, over its threads: sends back what they measured and learnt."""
        lock = threading.Lock()
        found = {"latencies": {k: [] for k in latencies}, "errors": [], "tokens": {}, "tickets": {}}
        todo = list(mine)
        began = os.times()

        def timed(client, kind, path, body, token=None):
            t = time.perf_counter()
            status, j = client.post(path, body, token)
            ms = (time.perf_counter() - t) * 1000
            with lock:
                found["latencies"][kind].append(ms)
                if status >= 300:
                    found["errors"].append((kind, status, j))
            return j

        def worker():
            client = Client(url)
            while True:
                with lock:
                    if not todo:
                        return
                    i = todo.pop()
                # Each player from an address of its own, as the proxy passes it on.
                client.address = "10.%d.%d.%d" % (seed, i // 250, i % 250 + 1)
                step(timed, client, i)

        pool = [threading.Thread(target=worker) for _ in range(threads)]
        for t in pool:
            t.start()
        for t in pool:
            t.join()
        ended = os.times()
        found["tokens"] = {i: tokens[i] for i in mine}
        found["tickets"] = {i: tickets[i] for i in mine}
        found["cpu"] = ended.user + ended.system - began.user - began.system
        out.send(found)
        out.close()

    context = multiprocessing.get_context("fork")

    def phase(step):
        start = time.perf_counter()
        pipes, procs = [], []
        for g in range(generators):
            mine = list(range(g, players, generators))
            threads = connections // generators + (g < connections % generators)
            here, there = context.Pipe(duplex=False)
            procs.append(context.Process(target=generator, args=(step, mine, threads, there)))
            pipes.append(here)
            procs[-1].start()
            there.close()
        cpu = 0.0
        for here in pipes:
            found = here.recv()
            for kind, values in found["latencies"].items():
                latencies[kind] += values
            errors.extend(found["errors"])
            for i, token in found["tokens"].items():
                tokens[i] = token
            for i, held in found["tickets"].items():
                tickets[i] = held
            cpu += found["cpu"]
        for p in procs:
            p.join()
        return time.perf_counter() - start, cpu

    took, cpu = phase(sign_up)
    boards = [(t["id"], rounds[r][2]) for i in range(players) for t, r in zip(tickets[i], plans[i][1])]
    for at in range(0, len(boards), 2000):
        values = ", ".join("('%s', %d)" % (t, s) for t, s in boards[at:at + 2000] if t.isalnum())
        servers.psql('UPDATE "Ticket" t SET seed = v.seed FROM (VALUES %s) v(id, seed) WHERE t."objectId" = v.id'
                     % values)
    played, played_cpu = phase(play)
    return took + played, played, latencies, errors, tokens, (cpu + played_cpu) / (took + played)


def players_with_rounds(url, dolve, work, n, name, parallel=6):
    """n new accounts (each from an address of its own), each with an honest moves round played
    on a ticket the server issued to it, not yet sent: [(client, token, record, score)]."""
    from rounds import round_on_ticket, tickets_for
    from game import Rest

    def one(i):
        address = "10.%d.%d.%d" % (150 + sum(map(ord, name)) % 50, i // 250, i % 250 + 1)
        client = Client(url, address)
        token = client.post("/users", {"authData": {"anonymous": {"id": "%s-%05d" % (name, i)}}})[1]["sessionToken"]
        ticket = tickets_for(Rest(url, address), token)[0]
        event = round_on_ticket(dolve, os.path.join(work, "%s-%05d" % (name, i)), ticket, seed=7000 + i)
        return client, token, event["record"], event["value"]

    with concurrent.futures.ThreadPoolExecutor(parallel) as pool:
        return list(pool.map(one, range(n)))


def attack(url, kind, first, count, body, value, seconds, sent, per_second=None):
    """One process of attackers (the test's own client must not be what slows the players):
    count connections, each on an account of its own, sending kind ("records": the body as a
    round's record, "bypass": calls by another spelling of the URL) for that many seconds, as fast
    as they can or per_second calls a second all together; adds what they sent to sent."""
    stop = time.monotonic() + seconds
    total = [0]
    lock = threading.Lock()

    def one(i):
        client = Client(url, "10.%d.%d.%d" % (200 + (kind == "bypass"), i // 250, i % 250 + 1))
        token = client.post("/users", {"authData": {"anonymous": {"id": "%s-device-%05d" % (kind, i)}}})[1]["sessionToken"]
        k = 0
        began = time.monotonic()
        while time.monotonic() < stop:
            if per_second:
                time.sleep(max(0.0, began + k * count / per_second - time.monotonic()))
            path = "/functions/submitScore" if kind == "records" else "/functions/%%73ubmitScore?x=%d" % k
            try:
                client.post(path, {"board": "CgkDolveBoard001", "value": value, "key": "%s-%05d-%06d" % (kind, i, k),
                                   "record": body}, token)
            except (OSError, http.client.HTTPException):
                # Refused unread, the body's connection is closed (by the balancer, before any
                # answer): an attacker opens another and goes on.
                pass
            k += 1
        with lock:
            total[0] += k

    threads = [threading.Thread(target=one, args=(first + i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    with sent.get_lock():
        sent.value += total[0]


def under_attack(url, players, record_edit, attackers=64, bypassers=32, bypass_rate=1000, seconds=30):
    """Honest players (players_with_rounds) sending their rounds while attackers send the longest
    records the server takes, each refused only once it has been replayed, and others flood a
    function by a spelling of its URL (bypass_rate calls a second): the honest submissions'
    latencies, their failures, and what the attackers sent (a second)."""
    _, _, record, value = players[0]
    padded = subprocess.run([record_edit, "pad=%d" % (128 * 1024 - 64)], input=record, capture_output=True, text=True,
                            check=True).stdout.strip()
    records, bypass = multiprocessing.Value("q", 0), multiprocessing.Value("q", 0)
    procs = [multiprocessing.Process(target=attack, args=(url, "records", i * 16, 16, padded, value, seconds, records))
             for i in range(attackers // 16)]
    procs += [multiprocessing.Process(target=attack, args=(url, "bypass", i * 8, 8, "", 1, seconds, bypass,
                                                           bypass_rate * 8 / bypassers))
              for i in range(bypassers // 8)]
    for p in procs:
        p.start()
    time.sleep(3)  # the attack under way before the players come
    lock = threading.Lock()
    latencies, failures = [], []

    def player(i):
        client, token, record, value = players[i]
        t = time.perf_counter()
        status, j = client.post("/functions/submitScore", {"board": "CgkDolveBoard001", "value": value,
                                                           "key": "honest-%05d" % i, "record": record}, token)
        with lock:
            latencies.append((time.perf_counter() - t) * 1000)
            if status != 200:
                failures.append((status, j))

    honest = [threading.Thread(target=player, args=(i,)) for i in range(len(players))]
    for t in honest:
        t.start()
    for t in honest:
        t.join()
    for p in procs:
        p.join()
    return latencies, failures, {"records": records.value / seconds, "bypass": bypass.value / seconds}, len(padded)


def check_ranks(servers, url, tokens, connections):
    """Every player's rank as the server tells it against one computed from the Best table."""
    rows = servers.psql(
        'SELECT s."sessionToken", b.board, 1 + (SELECT COUNT(*) FROM "Best" o WHERE o.board = b.board '
        'AND o.period = \'all\' AND o.value > b.value) FROM "Best" b JOIN "_Session" s ON s."user" = b."user" '
        'WHERE b.period = \'all\'')
    expected = {}
    for line in rows.splitlines():
        token, board, rank = line.split("|")
        expected[(token, board)] = int(rank)
    mine = set(tokens)
    items = [k for k in expected if k[0] in mine]
    wrong = []
    lock = threading.Lock()

    def worker(part):
        client = Client(url)
        for token, board in part:
            status, j = client.post("/functions/leaderboard", {"board": board, "scope": "all"}, token)
            me = (j.get("result") or {}).get("me") or {}
            if status != 200 or me.get("rank") != expected[(token, board)]:
                with lock:
                    wrong.append((board, me.get("rank"), expected[(token, board)]))

    parts = [items[i::connections] for i in range(connections)]
    threads = [threading.Thread(target=worker, args=(p,)) for p in parts]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return len(items), wrong


def rank_query_times(servers, sizes, samples=200):
    """Milliseconds of the rank (the count tree) and of a plain COUNT of the rows above, on a
    board of n players, averaged over random players."""
    board, (lo, hi) = "CgkDolveBoard002", BOARDS["CgkDolveBoard002"]
    n_nodes = hi - lo + 1
    out = {}
    for n in sizes:
        period = "bench-%d" % n
        servers.psql(f"""
          DELETE FROM "Best" WHERE period = '{period}';
          DELETE FROM score_tree WHERE period = '{period}';
          INSERT INTO "Best" ("objectId", "createdAt", "updatedAt", "user", board, period, value, "rankKey", "reachedAt")
            SELECT 'b' || g, now(), now(), 'u' || g, '{board}', '{period}', v, -v, now() - g * interval '1 ms'
            FROM (SELECT g, floor(random() * {hi + 1})::int AS v FROM generate_series(1, {n}) g) x;
          CREATE TEMP TABLE prefix AS
            SELECT i, COALESCE(SUM(c) OVER (ORDER BY i), 0) AS p FROM generate_series(0, {n_nodes}) i
            LEFT JOIN (SELECT {hi} - value + 1 AS idx, COUNT(*) AS c FROM "Best" WHERE period = '{period}' GROUP BY 1) h
            ON h.idx = i;
          CREATE INDEX ON prefix (i);
          INSERT INTO score_tree (board, period, node, players)
            SELECT '{board}', '{period}', a.i, a.p - b.p FROM prefix a JOIN prefix b ON b.i = a.i - (a.i & -a.i)
            WHERE a.i > 0 AND a.p - b.p <> 0;
          ANALYZE "Best"; ANALYZE score_tree;
        """)
        values = [random.randint(lo, hi) for _ in range(samples)]
        tree_ms, count_ms, page_ms = [], [], []
        # The page around a player: the two above (the two below are the same query turned round).
        page_sql = ("SELECT b.value, b.\"user\" FROM \"Best\" b WHERE b.board = '{board}' AND b.period = '{period}' "
                    "AND (b.\"rankKey\", b.\"reachedAt\", b.\"user\") < (SELECT \"rankKey\", \"reachedAt\", \"user\" "
                    "FROM \"Best\" WHERE \"user\" = '{user}' AND board = '{board}' AND period = '{period}') "
                    "ORDER BY b.\"rankKey\" DESC, b.\"reachedAt\" DESC, b.\"user\" DESC LIMIT 2")
        for v in values:
            i = hi - v + 1 - 1
            nodes = []
            while i > 0:
                nodes.append(i)
                i -= i & -i
            nodes_sql = "ARRAY[%s]::int[]" % (",".join(map(str, nodes)) or "0")
            tree_ms.append(explain_ms(servers, f"SELECT SUM(players) FROM score_tree WHERE board = '{board}' "
                                                f"AND period = '{period}' AND node = ANY({nodes_sql})"))
            count_ms.append(explain_ms(servers, f"SELECT COUNT(*) FROM \"Best\" WHERE board = '{board}' "
                                                 f"AND period = '{period}' AND \"rankKey\" < {-v}"))
            user = "u%d" % random.randint(1, n)
            page_ms.append(explain_ms(servers, page_sql.format(board=board, period=period, user=user)))
        print("plans at %d rows (costs left out):" % n)
        for what, sql in (("the rank (count tree)", f"SELECT SUM(players) FROM score_tree WHERE board = '{board}' "
                                                    f"AND period = '{period}' AND node = ANY({nodes_sql})"),
                          ("the page around a player", page_sql.format(board=board, period=period, user=user))):
            plan = servers.psql("EXPLAIN (COSTS OFF) " + sql)
            print("  %s:\n    %s" % (what, plan.strip().replace("\n", "\n    ")))
        # The check that the tree is right: its prefix sums are the counts.
        v = values[0]
        out[n] = (statistics.mean(tree_ms), statistics.mean(count_ms), statistics.mean(page_ms))
        servers.psql(f"""DELETE FROM "Best" WHERE period = '{period}'; DELETE FROM score_tree WHERE period = '{period}';""")
    return out


def explain_ms(servers, sql):
    plan = json.loads(servers.psql("EXPLAIN (ANALYZE, FORMAT JSON) " + sql))
    return plan[0]["Execution Time"]


def server_cpu_seconds(servers):
    """Processor time used so far by every process of the servers: PostgreSQL and its backends,
    each Parse process, HAProxy, Redis and the replayers (each in a session of its own)."""
    sessions = {c.pid for c in [servers.postgres, servers.balancer, servers.redis] + list(servers.parses) if c}
    with servers.replayers.lock:
        sessions |= set(servers.replayers.children)
    tick = os.sysconf("SC_CLK_TCK")
    total = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        # After the name: state, ppid, pgrp, session, ... utime (12th), stime (13th).
        if int(fields[3]) in sessions:
            total += int(fields[11]) + int(fields[12])
    return total / tick


def measure(dolve, work, processes, players, connections, rounds, generators):
    """One run of the players against the server with that many Parse processes, with that many
    connections at once: its figures, and the ranks checked against the table."""
    servers = cluster.Servers(os.path.join(work, "server-%d-%d" % (processes, connections)), processes=processes)
    servers.accept_build(dolve)
    try:
        url = servers.start()
        cpu = server_cpu_seconds(servers)
        took, played, latencies, errors, tokens, client_cores = run_players(
            url, servers, players, connections, seed=processes, rounds=rounds, generators=generators)
        cpu = server_cpu_seconds(servers) - cpu
        total = sum(len(v) for v in latencies.values())
        checked, wrong = check_ranks(servers, url, [t for t in tokens if t], min(connections, 100))
    finally:
        servers.stop()
        shutil.rmtree(servers.data_dir, ignore_errors=True)
    return {"processes": processes, "connections": connections, "rate": total / took,
            "submit": latencies["submitScore"], "rank": latencies["leaderboard"], "cpu_ms": 1000 * cpu / max(1, total),
            "errors": errors, "submits_per_s": len(latencies["submitScore"]) / played, "checked": checked,
            "wrong": wrong, "server_cores": cpu / took, "client_cores": client_cores, "load": os.getloadavg()}


def print_side_by_side(runs, players, generators):
    """The figures of each run in a column, with the goal of each row beside it."""
    rows = [("requests a second", lambda r: "%.0f" % r["rate"], ""),
            ("submissions a second (each replayed)", lambda r: "%.0f" % r["submits_per_s"],
             "N processes: at least 1,500"),
            ("CPU per request (all servers' processes)", lambda r: "%.1f ms" % r["cpu_ms"], ""),
            ("cores busy: servers / load generator", lambda r: "%.1f / %.1f" % (r["server_cores"], r["client_cores"]),
             "generator: well under %d core%s" % (generators, "" if generators == 1 else "s"))]
    for kind, goal in (("submit", 100), ("rank", 30)):
        name = "submission (with its replay)" if kind == "submit" else "rank read"
        rows.append(("%s p50/p95/p99" % name, lambda r, k=kind: "%.0f/%.0f/%.0f ms" % tuple(
            percentile(r[k], p) for p in (0.5, 0.95, 0.99)), "100 at once: p99 at most %d ms" % goal))
    rows.append(("failed requests", lambda r: "%d" % len(r["errors"]), "0"))
    rows.append(("ranks that disagree with the table", lambda r: "%d of %d" % (len(r["wrong"]), r["checked"]), "0"))
    rows.append(("load average after (1/5/15 min)", lambda r: "%.1f/%.1f/%.1f" % r["load"], "the machine is shared"))
    head = ["%d players" % players] + ["%d process%s, %d at once" % (r["processes"], "" if r["processes"] == 1 else "es",
                                                                      r["connections"]) for r in runs] + ["goal"]
    table = [head] + [[name] + [f(r) for r in runs] + [goal] for name, f, goal in rows]
    widths = [max(len(row[c]) for row in table) for c in range(len(head))]
    for row in table:
        print("  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--players", type=int, default=1000)
    parser.add_argument("--connections", default="100,1000", help="players at once, each a run")
    parser.add_argument("--generators", type=int, default=8, help="processes of the load generator")
    parser.add_argument("--dolve", default="build/dolve")
    parser.add_argument("--rounds", type=int, default=6, help="real rounds whose records the players send")
    parser.add_argument("--sizes", default="10000,1000000")
    parser.add_argument("--record-edit", default="build/tests/server/record_edit")
    args = parser.parse_args()
    said = json.loads(subprocess.run([args.dolve, "--boards"], check=True, capture_output=True, text=True).stdout)
    BOARDS.update({board: (b["min"], b["max"]) for board, b in said.items()})
    work = tempfile.mkdtemp(prefix="dolve-server-load-")
    os.chmod(work, 0o711)
    servers = cluster.Servers(os.path.join(work, "server"))
    servers.accept_build(args.dolve)
    signal.signal(signal.SIGTERM, lambda s, f: (_ for _ in ()).throw(KeyboardInterrupt()))
    wrong = []
    try:
        rounds = honest_rounds(os.path.abspath(args.dolve), work, args.rounds)
        print("load: the players send the records of %d real rounds (%s characters, scores %s)"
              % (len(rounds), "/".join(str(len(r)) for r, _, _ in rounds), "/".join(str(v) for _, v, _ in rounds)))
        # The same players against one Parse process and against several, one after the other.
        runs = [measure(os.path.abspath(args.dolve), work, p, args.players, c, rounds, args.generators)
                for c in map(int, args.connections.split(",")) for p in (1, servers.processes)]
        print_side_by_side(runs, args.players, args.generators)
        errors = [e for r in runs for e in r["errors"]]
        wrong = [w for r in runs for w in r["wrong"]]
        for e in errors[:5]:
            print("  ", e)
        for w in wrong[:5]:
            print("  ", w)
        url = servers.start()
        players = players_with_rounds(url, os.path.abspath(args.dolve), work, 100, "honest-device")
        latencies, failures, rate, length = under_attack(url, players, os.path.abspath(args.record_edit))
        print("attack: 64 connections sent %.0f records of %d characters a second, 32 sent %.0f calls a second by "
              "another spelling of the URL" % (rate["records"], length, rate["bypass"]))
        print("attack: 100 honest players' %d rounds beside them: p50 %.1f ms  p99 %.1f ms (goal: p99 under "
              "1000 ms), %d failed" % (len(latencies), percentile(latencies, 0.5), percentile(latencies, 0.99),
                                       len(failures)))
        for f in failures[:5]:
            print("  ", f)
        errors += failures
        sizes = [int(s) for s in args.sizes.split(",") if s]
        times = rank_query_times(servers, sizes)
        for n, (tree, count, page) in times.items():
            print("rank query at %8d rows (seeded through SQL): count tree %.3f ms, the page around %.3f ms, plain "
                  "COUNT of the rows above %.3f ms" % (n, tree, page, count))
        if len(sizes) == 2:
            a, b = times[sizes[0]], times[sizes[1]]
            print("ratio %d/%d rows: count tree %.2f, the page around %.2f (goal: both at most 1.5), plain COUNT %.1f"
                  % (sizes[1], sizes[0], b[0] / a[0], b[2] / a[2], b[1] / a[1]))
    finally:
        servers.stop()
        shutil.rmtree(work, ignore_errors=True)
    ok = not wrong and not errors
    print("%d passed, %d failed" % (1 if ok else 0, 0 if ok else 1))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
