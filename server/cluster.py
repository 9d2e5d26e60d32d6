"""A private PostgreSQL cluster and the game's Parse Server on loopback, for `make server`, the
server test and the load test.

Parse Server keeps nothing of its own between calls, so it runs as several processes
(SERVER_PROCESSES, by default half the machine's cores, from 2 to 8) behind HAProxy on one
address: HAProxy checks each process's health every half second, stops sending to one that
fails and sends a call that could not reach one to another. What the processes share is kept
where they all reach it: the rounds and the submissions' keys in PostgreSQL, the calls' limits
in Redis (on a socket only the servers' user reaches, nothing written to disk). Each process's
pool of database connections is its share of PostgreSQL's. A process that stops is started
again on its port. SERVER_PROCESSES=1 runs one process on its own address, with its limits in
its memory.

The cluster has its own data folder, listens on 127.0.0.1 only, on a free port, with a password
made at its first start; run as root, both servers run as the unprivileged user `nobody`, who
owns the folder. Everything started is stopped by stop(), which the callers run on every exit.
Scores are kept only for rounds the server can play again: accept_build() names a build of the
game whose rounds it takes (the replayers folder holds <build name>/dolve).

Everything the servers write goes to one log, read for as long as they run: logs/server.log in
the data folder, each line cut short, a new file every megabyte or day, fourteen kept.

The replayers, which read what strangers send, run as a user of their own (dolve-replay, made
by scripts/setup.sh server) that can read nothing of the servers', with limits on their memory,
time and files: Parse Server asks for each one through a socket that only its user reaches
(Replayers below), since it cannot start a process as another user itself.
"""

import concurrent.futures
import contextlib
import glob
import logging.handlers
import os
import pwd
import re
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def pg_bin(name):
    found = sorted(glob.glob(f"/usr/lib/postgresql/*/bin/{name}"), key=lambda p: int(p.split("/")[4]))
    if found:
        return found[-1]
    path = shutil.which(name)
    if path:
        return path
    sys.exit(f"dolve-server: no PostgreSQL {name}; run scripts/setup.sh server")


class Log(logging.handlers.RotatingFileHandler):
    """The servers' log: rotated at a megabyte or a day, whichever comes first, so that it holds
    at most fourteen files and nothing older than two weeks."""

    line_chars = 300
    day = 24 * 3600

    def __init__(self, path):
        folder = os.path.dirname(path)
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o700)
        super().__init__(path, maxBytes=1 << 20, backupCount=13, encoding="utf-8", errors="replace")
        os.chmod(path, 0o600)
        self.opened = time.time()
        self.lock_lines = threading.Lock()

    def shouldRollover(self, record):
        return time.time() - self.opened > self.day or super().shouldRollover(record)

    def doRollover(self):
        super().doRollover()
        self.opened = time.time()

    def write(self, source, line):
        line = line.rstrip("\n")
        if len(line) > self.line_chars:
            line = line[:self.line_chars] + " [%d characters]" % len(line)
        stamp = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
        with self.lock_lines:
            self.emit(logging.makeLogRecord({"msg": "%s %s: %s" % (stamp, source, line)}))

    def follow(self, stream, source, on_line=None):
        """Reads stream to its end in a thread of its own, every line into the log (and to
        on_line): a pipe that is never read fills, and the process writing it then holds what
        it cannot write in memory."""

        def read():
            with contextlib.suppress(ValueError, OSError):
                for line in stream:
                    self.write(source, line)
                    if on_line:
                        on_line(line)

        thread = threading.Thread(target=read, daemon=True)
        thread.start()
        return thread


REPLAYER_USER = "dolve-replay"
# A replayer is a 55 MB process; a 60 s round replays in a few ms of processor time. A process
# that has used its two minutes is replaced (its record, if it held one, is tried again).
REPLAYER_LIMITS = ["--as=%d" % (512 << 20), "--cpu=120", "--nofile=32", "--fsize=0", "--core=0"]


class Replayers:
    """Starts `dolve --verify -` processes for Parse Server, as the replayers' user, each on a
    connection of the socket: the connection is the process's standard input and output. A
    connection's first line names the build ("kill PID" ends one of these processes instead); the
    answer's first line is the process's id, the rest its verdicts."""

    def __init__(self, socket_path, replayers_dir, owner, log):
        self.socket_path = socket_path
        self.replayers_dir = replayers_dir
        self.log = log
        self.children = {}
        self.lock = threading.Lock()
        self.user = None
        if os.geteuid() == 0:
            try:
                entry = pwd.getpwnam(REPLAYER_USER)
            except KeyError:
                sys.exit(f"dolve-server: no user {REPLAYER_USER} for the replayers; run scripts/setup.sh server")
            self.user = (entry.pw_uid, entry.pw_gid)
        with contextlib.suppress(FileNotFoundError):
            os.remove(socket_path)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(socket_path)
        os.chmod(socket_path, 0o600)
        if os.geteuid() == 0:
            os.chown(socket_path, *owner)
        self.sock.listen(64)
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self.handle, args=(conn,), daemon=True).start()

    def handle(self, conn):
        with conn:
            conn.settimeout(5)
            line = b""
            with contextlib.suppress(OSError):
                while not line.endswith(b"\n") and len(line) < 128:
                    chunk = conn.recv(1)
                    if not chunk:
                        break
                    line += chunk
            name = line.decode("ascii", "replace").strip()
            if name.startswith("kill "):
                self.kill(name[5:])
                return
            binary = os.path.join(self.replayers_dir, name, "dolve")
            if not re.fullmatch(r"[A-Za-z0-9.+_-]{1,100}", name) or not os.access(binary, os.X_OK):
                return
            conn.settimeout(None)
            kw = {}
            if self.user:
                kw = {"user": self.user[0], "group": self.user[1], "extra_groups": []}
            try:
                child = subprocess.Popen(["prlimit"] + REPLAYER_LIMITS + ["--", binary, "--verify", "-"],
                                         stdin=conn.fileno(), stdout=conn.fileno(), stderr=subprocess.DEVNULL,
                                         env={}, cwd=os.path.dirname(binary), start_new_session=True, **kw)
            except OSError as e:
                self.log.write("replayers", "could not start a replayer: %s" % e)
                return
            with self.lock:
                self.children[child.pid] = child
            with contextlib.suppress(OSError):
                conn.sendall(b"%d\n" % child.pid)
        child.wait()
        with self.lock:
            self.children.pop(child.pid, None)

    def kill(self, pid):
        with self.lock:
            child = self.children.get(int(pid)) if pid.isdigit() else None
        if child:
            with contextlib.suppress(ProcessLookupError):
                child.kill()

    def stop(self):
        with contextlib.suppress(OSError):
            self.sock.close()
        with self.lock:
            children = list(self.children.values())
        for child in children:
            with contextlib.suppress(ProcessLookupError):
                child.kill()


def default_processes():
    # Half the cores for Parse Server (the rest for the replayers and PostgreSQL), and at least
    # two, so that one that stops leaves another answering.
    return max(2, min(8, (os.cpu_count() or 2) // 2))


def process_count():
    value = os.environ.get("SERVER_PROCESSES", "").strip()
    if not value:
        return default_processes()
    if not value.isdigit() or not 1 <= int(value) <= 64:
        sys.exit("dolve-server: SERVER_PROCESSES is a number of processes from 1 to 64, not %r" % value)
    return int(value)


# PostgreSQL's connections, of which a few are kept for its owner (psql, a migration).
MAX_CONNECTIONS = 100
RESERVED_CONNECTIONS = 10


SYSTEMD = os.path.join(HERE, "systemd")


def haproxy_config(port, backends, stats_socket):
    """The balancer in front of the Parse processes: the service's own configuration from
    `defaults` on (systemd/haproxy.cfg: the least busy process answers, one failing its checks
    gets nothing, a call that could not connect is sent to another), on these ports, with a
    global section for a balancer of this user's and a socket for its figures."""
    with open(os.path.join(SYSTEMD, "haproxy.cfg")) as f:
        shipped = f.read()
    lines = ["global", "    maxconn 4000", "    stats socket %s mode 600 level user" % stats_socket]
    for line in shipped[shipped.index("\ndefaults") + 1:].splitlines():
        words = line.split()
        if words[:1] == ["bind"]:
            line = "    bind 127.0.0.1:%d" % port
        elif words[:1] == ["server"]:
            continue
        lines.append(line)
    # The processes last, in the backend that ends the file, checked as the service's are.
    checks = next(l for l in shipped.splitlines() if l.split()[:1] == ["server"]).split()[3:]
    lines += ["    server parse%d 127.0.0.1:%d %s" % (i, p, " ".join(checks)) for i, p in enumerate(backends)]
    return "\n".join(lines) + "\n"


class Servers:
    def __init__(self, data_dir, processes=None):
        self.processes = processes or process_count()
        self.parses = []
        self.parse_ports = []
        self.parse_port = None  # the players': the balancer's when there are several processes
        self.balancer = None
        self.balancer_port = None
        self.redis = None
        self.redis_socket = None
        self.balancer_socket = None
        self.watcher = None
        self.stopping = False
        self.data_dir = os.path.abspath(data_dir)
        self.pg_dir = os.path.join(self.data_dir, "postgres")
        self.parse_dir = os.path.join(self.data_dir, "parse")
        self.socket_dir = os.path.join(self.data_dir, "sockets")
        self.replayers_dir = os.path.join(self.data_dir, "replayers")
        self.logs_dir = os.path.join(self.data_dir, "logs")
        self.output = None
        self.replayers = None
        self.postgres = None
        self.url = None
        self.database_uri = None
        # A test's clock for Parse Server: its time starts here (ms since 1970) at each start.
        self.test_clock_ms = None
        if os.geteuid() == 0:
            user = pwd.getpwnam("nobody")
            self.uid, self.gid = user.pw_uid, user.pw_gid
        else:
            self.uid, self.gid = os.geteuid(), os.getegid()

    def _as_user(self):
        if os.geteuid() != 0:
            return None

        def drop():
            os.setgroups([])
            os.setgid(self.gid)
            os.setuid(self.uid)

        return drop

    def _env(self):
        env = dict(os.environ)
        env["HOME"] = self.data_dir
        env.pop("PGPASSWORD", None)
        return env

    def _run(self, args, **kw):
        return subprocess.run(args, preexec_fn=self._as_user(), env=self._env(), check=True,
                              stdout=kw.pop("stdout", subprocess.DEVNULL), **kw)

    def _own(self, path):
        os.makedirs(path, exist_ok=True)
        os.chmod(path, 0o700)
        if os.geteuid() == 0:
            os.chown(path, self.uid, self.gid)

    def accept_build(self, dolve):
        """Takes the rounds of the game binary dolve (a build tree's, with its assets beside it)
        from the next start of Parse Server on; returns the build's name."""
        dolve = os.path.abspath(dolve)
        out = subprocess.run([dolve, "--version"], check=True, capture_output=True, text=True).stdout.split()
        if len(out) != 2 or out[0] != "dolve":
            raise RuntimeError("%s --version said %r" % (dolve, out))
        build = out[1]
        place = os.path.join(self.replayers_dir, build)
        os.makedirs(place, exist_ok=True)
        os.chmod(self.replayers_dir, 0o755)
        link = os.path.join(place, "dolve")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(dolve, link)
        return build

    def start(self, parse_port=None):
        """Starts both; Parse Server on parse_port, or a free port when None."""
        os.makedirs(self.data_dir, exist_ok=True)
        if os.geteuid() == 0:
            # nobody must be able to reach the folder; what is inside stays private.
            os.chown(self.data_dir, self.uid, self.gid)
        os.chmod(self.data_dir, 0o711)
        for d in (self.parse_dir, self.socket_dir):
            self._own(d)
        if not self.output:
            self.output = Log(os.path.join(self.logs_dir, "server.log"))
        if not self.replayers:
            self.replayers = Replayers(os.path.join(self.socket_dir, "replay.sock"), self.replayers_dir,
                                       (self.uid, self.gid), self.output)
        password_file = os.path.join(self.data_dir, "postgres.password")
        if not os.path.exists(os.path.join(self.pg_dir, "PG_VERSION")):
            self._own(self.pg_dir)
            password = secrets.token_hex(24)
            with open(os.open(password_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
                f.write(password + "\n")
            if os.geteuid() == 0:
                os.chown(password_file, self.uid, self.gid)
            self._run([pg_bin("initdb"), "-D", self.pg_dir, "-U", "dolve", "--auth=scram-sha-256",
                       f"--pwfile={password_file}", "-E", "UTF8", "--locale=C.UTF-8"])
        with open(password_file) as f:
            password = f.read().strip()
        port = free_port()
        self.postgres = subprocess.Popen(
            [pg_bin("postgres"), "-D", self.pg_dir, "-p", str(port), "-c", "listen_addresses=127.0.0.1",
             "-c", f"unix_socket_directories={self.socket_dir}", "-c", "max_connections=%d" % MAX_CONNECTIONS,
             "-c", "fsync=on", "-c", "shared_buffers=128MB",
             # An error is logged in one line, without the statement or its values (a device's
             # id, a record).
             "-c", "log_min_error_statement=panic", "-c", "log_error_verbosity=terse"],
            preexec_fn=self._as_user(), env=self._env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True, errors="replace", start_new_session=True)
        self.output.follow(self.postgres.stdout, "postgres")
        deadline = time.monotonic() + 30
        while subprocess.run([pg_bin("pg_isready"), "-q", "-h", "127.0.0.1", "-p", str(port)]).returncode != 0:
            if self.postgres.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("PostgreSQL did not start")
            time.sleep(0.1)
        env = self._env()
        env["PGPASSWORD"] = password
        exists = subprocess.run(
            [pg_bin("psql"), "-h", "127.0.0.1", "-p", str(port), "-U", "dolve", "-d", "postgres", "-tAc",
             "SELECT 1 FROM pg_database WHERE datname = 'dolve'"],
            env=env, check=True, capture_output=True, text=True).stdout.strip()
        if exists != "1":
            subprocess.run([pg_bin("createdb"), "-h", "127.0.0.1", "-p", str(port), "-U", "dolve", "dolve"],
                           env=env, check=True)
        self.database_uri = f"postgres://dolve:{password}@127.0.0.1:{port}/dolve"
        self.pg_port = port
        self.pg_password = password
        if self.processes > 1:
            self.start_redis()
        return self.start_parse(port=parse_port)

    def start_redis(self):
        """The processes' shared counts: Redis as the service runs it (systemd/redis-dolve.conf:
        kept in memory only), its socket, only the servers' user's, in the servers' own folder."""
        self.redis_socket = os.path.join(self.socket_dir, "redis.sock")
        with contextlib.suppress(FileNotFoundError):
            os.remove(self.redis_socket)
        self.redis = subprocess.Popen(
            [shutil.which("redis-server") or "/usr/bin/redis-server", os.path.join(SYSTEMD, "redis-dolve.conf"),
             "--unixsocket", self.redis_socket, "--unixsocketperm", "700", "--dir", self.socket_dir,
             "--pidfile", os.path.join(self.socket_dir, "redis.pid")],
            preexec_fn=self._as_user(), env=self._env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True, errors="replace", start_new_session=True)
        self.output.follow(self.redis.stdout, "redis")
        deadline = time.monotonic() + 30
        while not os.path.exists(self.redis_socket):
            if self.redis.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("Redis did not start (see %s)" % self.output.baseFilename)
            time.sleep(0.05)

    def pool_size(self):
        """Each Parse process's database connections, so that all of them together stay within
        what PostgreSQL takes."""
        return max(4, min(30, (MAX_CONNECTIONS - RESERVED_CONNECTIONS) // self.processes))

    def start_parse(self, same_port=False, port=None):
        """Starts the Parse processes, and the balancer in front of them when there are several
        (again: on the ports they had, when same_port); returns the players' address, on port
        when given."""
        self.url = None
        if not (same_port and self.parse_ports):
            self.parse_port = port or free_port()
            self.parse_ports = [self.parse_port]
            while len(self.parse_ports) < self.processes + (self.processes > 1):
                p = free_port()
                if p not in self.parse_ports:
                    self.parse_ports.append(p)
            if self.processes > 1:
                self.parse_ports.pop(0)  # the balancer's
        self.parses = [None] * self.processes
        # All at once: they make one master key and set the schema one at a time themselves.
        with concurrent.futures.ThreadPoolExecutor(self.processes) as pool:
            list(pool.map(self.start_process, range(self.processes)))
        if self.processes == 1:
            self.url = self.process_urls[0]
        else:
            if self.balancer and self.balancer.poll() is None and self.balancer_port != self.parse_port:
                self._stop_child(self.balancer, signal.SIGTERM)
            if not self.balancer or self.balancer.poll() is not None:
                self.start_balancer(self.parse_port)
            self.url = "http://127.0.0.1:%d/parse" % self.parse_port
            self.wait_balanced()
        if not self.watcher:
            self.watcher = threading.Thread(target=self.watch, daemon=True)
            self.watcher.start()
        return self.url

    @property
    def parse(self):
        """The first Parse process (its user, its environment)."""
        return self.parses[0] if self.parses else None

    @property
    def process_urls(self):
        """Each Parse process's own address, behind the balancer."""
        return ["http://127.0.0.1:%d/parse" % p for p in self.parse_ports]

    def start_process(self, i):
        env = self._env()
        env["NODE_ENV"] = "production"
        env["DOLVE_DATABASE_URI"] = self.database_uri  # not on the command line: ps shows that to everyone
        env["DOLVE_REPLAY_SOCKET"] = self.replayers.socket_path
        env["DOLVE_DATABASE_POOL"] = str(self.pool_size())
        if self.redis_socket:
            env["DOLVE_REDIS_SOCKET"] = self.redis_socket
        if self.processes > 1 and "DOLVE_REPLAYERS" not in env:
            # The replayers of all the processes together: one a core but one.
            env["DOLVE_REPLAYERS"] = str(max(1, ((os.cpu_count() or 2) - 1) // self.processes))
        clock = [] if self.test_clock_ms is None else ["--test-clock", str(int(self.test_clock_ms))]
        child = subprocess.Popen(
            ["node", os.path.join(HERE, "index.js"), "--data", self.parse_dir, "--port", str(self.parse_ports[i]),
             "--replayers", self.replayers_dir] + clock,
            preexec_fn=self._as_user(), env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True, errors="replace", start_new_session=True)
        ready = threading.Event()
        found = []

        def on_line(line):
            if line.startswith("dolve-server: ready at ") and not found:
                found.append(line.split(" at ", 1)[1].strip())
                ready.set()

        source = "parse" if self.processes == 1 else "parse%d" % i
        reader = self.output.follow(child.stdout, source, on_line)
        deadline = time.monotonic() + 60
        while not ready.wait(0.2) and reader.is_alive() and time.monotonic() < deadline:
            pass
        if not found:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(child.pid, signal.SIGKILL)
            child.wait()
            raise RuntimeError("Parse Server did not start (see %s)" % self.output.baseFilename)
        self.parses[i] = child
        return child

    def start_balancer(self, port):
        self.balancer_port = port
        self.balancer_socket = os.path.join(self.socket_dir, "haproxy.sock")
        config = os.path.join(self.socket_dir, "haproxy.cfg")
        with open(os.open(config, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
            f.write(haproxy_config(port, self.parse_ports, self.balancer_socket))
        if os.geteuid() == 0:
            os.chown(config, self.uid, self.gid)
        self.balancer = subprocess.Popen(
            [shutil.which("haproxy") or "/usr/sbin/haproxy", "-db", "-f", config],
            preexec_fn=self._as_user(), env=self._env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True, errors="replace", start_new_session=True)
        self.output.follow(self.balancer.stdout, "haproxy")

    def wait_balanced(self):
        """Waits until the balancer answers (its first checks have found the processes)."""
        deadline = time.monotonic() + 30
        while True:
            if self.balancer.poll() is not None:
                raise RuntimeError("HAProxy did not start (see %s)" % self.output.baseFilename)
            try:
                with urllib.request.urlopen(self.url + "/health", timeout=2) as r:
                    if r.status == 200:
                        return
            except OSError:
                pass
            if time.monotonic() > deadline:
                raise RuntimeError("HAProxy does not reach Parse Server (see %s)" % self.output.baseFilename)
            time.sleep(0.1)

    def watch(self):
        """Starts again a Parse process that stopped while the servers run (the balancer sends
        it nothing meanwhile)."""
        while not self.stopping:
            time.sleep(0.2)
            for i, child in enumerate(list(self.parses)):
                if self.stopping or child is None or child.poll() is None:
                    continue
                self.output.write("cluster", "Parse process %d stopped (%s): starting it again" % (i, child.returncode))
                try:
                    self.start_process(i)
                except RuntimeError as e:
                    self.output.write("cluster", str(e))

    def psql(self, sql):
        """Runs SQL as the cluster's owner and returns the rows as text."""
        env = dict(os.environ)
        env["PGPASSWORD"] = self.pg_password
        return subprocess.run(
            [pg_bin("psql"), "-h", "127.0.0.1", "-p", str(self.pg_port), "-U", "dolve", "-d", "dolve", "-tAX",
             "-v", "ON_ERROR_STOP=1", "-c", sql],
            env=env, check=True, capture_output=True, text=True).stdout

    def stop_parse(self):
        """Stops the Parse processes (a balancer stays, answering 503 until they are back)."""
        self.stopping = True
        if self.watcher:
            self.watcher.join()
            self.watcher = None
        for child in self.parses:
            if child and child.poll() is None:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(child.pid, signal.SIGTERM)
        for child in self.parses:
            if not child:
                continue
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(child.pid, signal.SIGKILL)
                child.wait()
        self.parses = []
        self.stopping = False

    def _stop_child(self, child, signum):
        if child and child.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(child.pid, signum)
            try:
                child.wait(30)
            except subprocess.TimeoutExpired:
                os.killpg(child.pid, signal.SIGKILL)
                child.wait()

    def stop(self):
        self.stop_parse()
        self._stop_child(self.balancer, signal.SIGTERM)
        self.balancer = None
        self._stop_child(self.redis, signal.SIGTERM)
        self.redis = None
        if self.replayers:
            self.replayers.stop()
            self.replayers = None
        if self.postgres and self.postgres.poll() is None:
            # SIGINT is PostgreSQL's fast shutdown.
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.postgres.pid, signal.SIGINT)
            try:
                self.postgres.wait(30)
            except subprocess.TimeoutExpired:
                os.killpg(self.postgres.pid, signal.SIGKILL)
                self.postgres.wait()
        self.postgres = None


def port_free(port):
    with socket.socket() as s:
        # As Node listens: a port left in TIME_WAIT by the last run is free to it.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def served_port(data, given):
    """make server's port: the one given (make server PORT=N), else the one it had before, kept
    in the data folder, so the game finds the server where it left it; a free one the first
    time, or when another program holds the kept one."""
    kept = os.path.join(data, "parse.port")
    if given:
        if not given.isdigit() or not 0 < int(given) < 65536:
            sys.exit("dolve-server: PORT must be a number from 1 to 65535, not %r" % given)
        port = int(given)
    else:
        port = None
        with contextlib.suppress(OSError, ValueError):
            with open(kept) as f:
                port = int(f.read().strip())
        if port is not None and not port_free(port):
            print("dolve-server: port %d, used last time, is taken now: the server moves to another (the game keeps "
                  "its account)" % port, file=sys.stderr)
            port = None
        port = port or free_port()
    os.makedirs(data, exist_ok=True)
    with open(kept, "w") as f:
        f.write("%d\n" % port)
    return port


def serve():
    """make server: starts both, prints the address, and stops both on Ctrl+C."""
    data = os.environ.get("DOLVE_SERVER_DATA", os.path.join(HERE, "data"))
    port = served_port(data, os.environ.get("DOLVE_SERVER_PORT", ""))
    servers = Servers(data)
    stopping = []
    # The build next to this checkout plays its rounds again; other builds' rounds are refused.
    built = os.path.join(HERE, "..", "build", "dolve")
    if os.path.exists(built):
        print("dolve-server: takes rounds of build " + servers.accept_build(built))
    else:
        print("dolve-server: no build/dolve: no round can be checked, so no score is kept", file=sys.stderr)

    def on_signal(signum, frame):
        stopping.append(signum)
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, on_signal)
    try:
        url = servers.start(port)
        print(f"dolve-server: Parse Server at {url} (data in {data})")
        print(f"dolve-server: the servers' log is {servers.output.baseFilename}")
        print(f"dolve-server: play against it with  build/dolve --services-url {url}")
        print("dolve-server: Ctrl+C stops both servers", flush=True)
        while servers.postgres.poll() is None and all(
                c.poll() is None for c in (servers.balancer, servers.redis) if c):
            time.sleep(0.5)
        print("dolve-server: a server stopped by itself", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 0
    finally:
        servers.stop()
        print("dolve-server: stopped")


if __name__ == "__main__":
    sys.exit(serve())
