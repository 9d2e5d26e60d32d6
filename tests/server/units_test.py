"""The server's systemd units, started as systemd would start them where systemd is not running
(a container, CI): two instances of the Parse process's template (dolve-server@PORT) at once,
each with the environment file's settings and the unit's own environment, ${VAR} and %i
expanded in its command, its state folder made, run as an unprivileged user; Redis with the
configuration Debian's redis-server@dolve.service is given; HAProxy in front with the
configuration the service ships (checked whole by haproxy -c, run from `defaults` on as make
server runs it). The game's Debian package (made from the build as make dist does) goes into
the replayers folder with add-build.sh, as README's update does; then each process must answer
at its own port, the balancer must keep a headless game's round as the packaged replayer
scored it, a limit must count the calls of both processes together, and each process must stop
cleanly on the unit's stop signal. `systemd-analyze verify` must find nothing to say of the
units. PostgreSQL is started on loopback in a temporary folder (as make server does) in place of
Debian's postgresql.service. Everything started here is stopped on every exit.

    python3 tests/server/units_test.py --dolve build/dolve --build build
"""

import argparse
import json
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.abspath(os.path.join(HERE, "..", "..", "server"))
sys.path.insert(0, SERVER)
sys.path.insert(0, HERE)

import cluster  # noqa: E402
from game import Game, play_moves_round  # noqa: E402

UNIT = os.path.join(SERVER, "systemd", "dolve-server@.service")
TARGET = os.path.join(SERVER, "systemd", "dolve-server.target")
REDIS_CONF = os.path.join(SERVER, "systemd", "redis-dolve.conf")
HAPROXY_CFG = os.path.join(SERVER, "systemd", "haproxy.cfg")
ADD_BUILD = os.path.join(SERVER, "systemd", "add-build.sh")
ENV_EXAMPLE = os.path.join(SERVER, "systemd", "server.env")


def read_unit(path):
    """{section: {key: [values]}}, as systemd reads a unit file (comments, repeated keys)."""
    unit, section = {}, None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line[0] in "#;":
                continue
            if line.startswith("["):
                section = unit.setdefault(line.strip("[]"), {})
                continue
            key, _, value = line.partition("=")
            section.setdefault(key.strip(), []).append(value.strip())
    return unit


def read_env_file(path):
    """KEY=VALUE lines, as systemd's EnvironmentFile= reads them (quotes taken off)."""
    env = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line[0] in "#;":
                continue
            key, _, value = line.partition("=")
            value = value.strip()
            if len(value) >= 2 and value[0] == value[-1] and value[0] in "'\"":
                value = value[1:-1]
            env[key.strip()] = value
    return env


def expand(command, env, instance):
    """ExecStart=: words split at spaces, ${VAR} replaced by its value within a word, %i by the
    instance's name."""
    def one(word):
        word = word.replace("%i", instance)
        def value(m):
            if m.group(1) not in env:
                raise KeyError("the unit's command names %s, which no setting gives" % m.group(1))
            return env[m.group(1)]
        return re.sub(r"\$\{([A-Za-z_][A-Za-z0-9_]*)\}", value, word)
    return [one(w) for w in command.split()]


def with_settings(example, settings):
    """The example environment file with some settings changed; each must be in the example."""
    out, seen = [], set()
    for line in example.splitlines():
        key = line.partition("=")[0]
        if key in settings and not line.startswith("#"):
            line, _ = "%s=%s" % (key, settings[key]), seen.add(key)
        out.append(line)
    missing = set(settings) - seen
    if missing:
        raise RuntimeError("the example environment file has no %s" % ", ".join(sorted(missing)))
    return "\n".join(out) + "\n"


def redis_settings(path):
    """The directives of a Redis configuration file: {name: value}."""
    with open(path) as f:
        return {w[0]: (w[1] if len(w) > 1 else "") for w in (line.strip().split(None, 1) for line in f)
                if w and not w[0].startswith("#")}


def sign_up_status(url, device, address):
    """The status of a sign-up from address (as the proxy in front passes it on)."""
    request = urllib.request.Request(url + "/users", data=json.dumps({"authData": {"anonymous": {"id": device}}}).encode(),
                                     headers={"X-Parse-Application-Id": "dolve", "Content-Type": "application/json",
                                              "X-Forwarded-For": address}, method="POST")
    try:
        with urllib.request.urlopen(request, timeout=20) as r:
            return r.status
    except urllib.error.HTTPError as e:
        return e.code


def call(url, path, body=None, session=None):
    headers = {"X-Parse-Application-Id": "dolve", "Content-Type": "application/json"}
    if session:
        headers["X-Parse-Session-Token"] = session
    request = urllib.request.Request(url + path, data=json.dumps(body).encode() if body is not None else None,
                                     headers=headers, method="POST" if body is not None else "GET")
    with urllib.request.urlopen(request, timeout=20) as r:
        return json.loads(r.read())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dolve", default="build/dolve")
    parser.add_argument("--build", default="build", help="the build tree the package is made from")
    args = parser.parse_args()
    problems = []

    verify = shutil.which("systemd-analyze")
    if not verify:
        raise SystemExit("units-test: no systemd-analyze; run scripts/setup.sh server")
    # An instance's name stands for the template, which is found beside it.
    said = subprocess.run([verify, "verify", os.path.join(os.path.dirname(UNIT), "dolve-server@1341.service"), TARGET],
                          capture_output=True, text=True)
    if said.returncode != 0 or said.stdout.strip() or said.stderr.strip():
        problems.append("systemd-analyze verify: %s" % (said.stdout + said.stderr).strip())
    said = subprocess.run([shutil.which("haproxy") or "/usr/sbin/haproxy", "-c", "-f", HAPROXY_CFG],
                          capture_output=True, text=True)
    if said.returncode != 0:
        problems.append("haproxy -c: %s" % (said.stdout + said.stderr).strip())

    unit = read_unit(UNIT)
    service = unit["Service"]
    tmp = tempfile.mkdtemp(prefix="dolve-units-")
    os.chmod(tmp, 0o755)
    servers = cluster.Servers(os.path.join(tmp, "postgres-cluster"), processes=1)
    processes, others = {}, []
    try:
        servers.start()
        servers.stop_parse()  # the units' own Parse processes take the database

        # The test root: the environment file, the state and run-time folders where the units name them.
        root = os.path.join(tmp, "root")

        def rooted(path):
            return os.path.join(root, path.lstrip("/"))

        data = rooted(os.path.join("var", "lib", service["StateDirectory"][0]))
        os.makedirs(os.path.dirname(data))
        os.mkdir(data, int(service["StateDirectoryMode"][0], 8))
        env_file = rooted(service["EnvironmentFile"][0])
        os.makedirs(os.path.dirname(env_file))
        with open(ENV_EXAMPLE) as f:
            example = f.read()
        with open(env_file, "w") as f:
            f.write(with_settings(example, {"DOLVE_DATABASE_URI": servers.database_uri, "DOLVE_SERVER_DIR": SERVER,
                                            "DOLVE_SERVER_DATA": data}))
        settings = read_env_file(env_file)

        # The build the replayers play: the game's package, put there as README's update does.
        subprocess.run(["cpack", "--config", os.path.join(args.build, "CPackConfig.cmake"), "-B",
                        os.path.join(tmp, "package")], check=True, capture_output=True)
        deb = [f for f in os.listdir(os.path.join(tmp, "package")) if f.endswith(".deb")]
        subprocess.run(["sh", ADD_BUILD, os.path.join(tmp, "package", deb[0]), os.path.join(data, "replayers")],
                       check=True, stdout=subprocess.DEVNULL)
        build = subprocess.run([args.dolve, "--version"], capture_output=True, text=True, check=True).stdout.split()[1]

        # systemd's environment: PATH and what the unit and its file set; nothing of this shell.
        env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8"}
        for assignment in service.get("Environment", []):
            key, _, value = assignment.partition("=")
            env[key] = value
        env.update(settings)
        env["STATE_DIRECTORY"] = data
        uid, gid = os.geteuid(), os.getegid()
        if uid == 0:  # User=: an unprivileged user; the units' own do not exist here
            nobody = pwd.getpwnam("nobody")
            uid, gid = nobody.pw_uid, nobody.pw_gid
            for folder, _, _ in os.walk(data):
                os.chown(folder, uid, gid)
        env["HOME"] = data

        def as_user():
            if os.geteuid() == 0:
                os.setgroups([])
                os.setgid(gid)
                os.setuid(uid)
            os.umask(int(service["UMask"][0], 8))

        # Redis as redis-server@dolve.service runs it (its run-time folder made for it), its
        # socket the one the unit names.
        redis = redis_settings(REDIS_CONF)
        if redis.get("unixsocket") != env.get("DOLVE_REDIS_SOCKET"):
            problems.append("the unit's Redis socket %s is not Redis's %s" % (env.get("DOLVE_REDIS_SOCKET"),
                                                                            redis.get("unixsocket")))
        run = rooted(os.path.dirname(redis["unixsocket"]))
        os.makedirs(run)
        os.chown(run, uid, gid)
        others.append(subprocess.Popen(
            ["redis-server", REDIS_CONF, "--daemonize", "no", "--unixsocket", rooted(redis["unixsocket"]),
             "--pidfile", rooted(redis["pidfile"])], cwd=run,
            preexec_fn=as_user, stdin=subprocess.DEVNULL, stdout=open(os.path.join(tmp, "redis.log"), "w"),
            stderr=subprocess.STDOUT, start_new_session=True))
        for _ in range(300):
            if os.path.exists(rooted(redis["unixsocket"])) or others[-1].poll() is not None:
                break
            time.sleep(0.1)
        if not os.path.exists(rooted(redis["unixsocket"])):
            with open(os.path.join(tmp, "redis.log")) as f:
                raise RuntimeError("Redis did not start with the service's configuration:\n" + f.read())
        env["DOLVE_REDIS_SOCKET"] = rooted(env["DOLVE_REDIS_SOCKET"])

        # Two instances started at once, as systemd starts a target's.
        ports = []
        while len(ports) < 3:
            p = cluster.free_port()
            if p not in ports:
                ports.append(p)
        balancer_port, ports = ports[0], ports[1:]
        for port in ports:
            command = expand(service["ExecStart"][0], env, str(port))
            processes[port] = subprocess.Popen(command, env=env, preexec_fn=as_user, stdout=subprocess.PIPE,
                                               stderr=subprocess.STDOUT, text=True, start_new_session=True)
        for port, process in processes.items():
            output, ready = [], threading.Event()

            def read(process=process, output=output, ready=ready):
                for line in process.stdout:
                    output.append(line)
                    if line.startswith("dolve-server: ready at "):
                        break
                ready.set()

            threading.Thread(target=read, daemon=True).start()
            if not ready.wait(120) or not output[-1:] or not output[-1].startswith("dolve-server: ready at "):
                raise RuntimeError("the unit's server on port %d did not start:\n%s" % (port, "".join(output)))
            url = output[-1].split(" at ", 1)[1].strip()
            if url != "http://127.0.0.1:%d/parse" % port:
                problems.append("the server is at %s, not at its instance's port %d" % (url, port))
            if "dolve-server: players reach it at %s\n" % settings["DOLVE_PUBLIC_URL"] not in output:
                problems.append("the server does not take the public address of its settings")
            if call(url, "/health").get("status") != "ok":
                problems.append("the server on port %d is not healthy" % port)
            if not any(build in line for line in output):
                problems.append("the server does not take rounds of the build in its replayers folder: %s"
                                % "".join(output))

        # HAProxy in front of both, as the service's configuration has it.
        config = os.path.join(tmp, "haproxy.cfg")
        with open(config, "w") as f:
            f.write(cluster.haproxy_config(balancer_port, ports, os.path.join(tmp, "haproxy.sock")))
        others.append(subprocess.Popen(["haproxy", "-db", "-f", config], stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, start_new_session=True))
        url = "http://127.0.0.1:%d/parse" % balancer_port
        for _ in range(300):
            try:
                if call(url, "/health").get("status") == "ok":
                    break
            except OSError:
                pass
            time.sleep(0.1)
        # An account: the database answers through the balancer.
        account = call(url, "/users", {"authData": {"anonymous": {"id": "units-test-device"}}})
        if not account.get("sessionToken"):
            problems.append("no account made: %r" % account)
        # A player's round, kept as the packaged replayer scored it.
        game = Game(args.dolve, os.path.join(tmp, "player"), url, seed=3003)
        try:
            score = play_moves_round(game)
            game.sync()
        finally:
            game.quit()
        kept = servers.psql('SELECT value FROM "Score"').split()
        if kept != [str(score)]:
            problems.append("the round's score %s is not kept as its replay scored it (kept: %s)" % (score, kept))
        if os.stat(os.path.join(data, "parse", "master.key")).st_mode & 0o077:
            problems.append("the master key is readable by others")
        # One address's sign-ups sent to each process in turn are heard as often as when all go
        # to one process: the limit counts both processes' together.
        def heard(address, to):
            return sum(sign_up_status("http://127.0.0.1:%d/parse" % to(i), "units-limit-%s-%02d" % (address, i),
                                      address) in (200, 201) for i in range(30))
        alone, both = heard("10.77.0.1", lambda i: ports[0]), heard("10.77.0.2", lambda i: ports[i % 2])
        if not 0 < alone < 30 or both != alone:
            problems.append("sign-ups from one address: %d of 30 heard by one process, %d when sent to both in turn"
                            % (alone, both))

        # Stopped as systemd stops them: the unit's signal, and each ends by itself, successfully.
        for port, process in processes.items():
            os.killpg(process.pid, getattr(signal, service["KillSignal"][0]))
        for port, process in processes.items():
            try:
                code = process.wait(int(service["TimeoutStopSec"][0]))
            except subprocess.TimeoutExpired:
                code = None
                problems.append("the server on port %d did not stop within TimeoutStopSec" % port)
            if code not in (0, None):
                problems.append("the server on port %d stopped with code %s" % (port, code))
    finally:
        for process in list(processes.values()) + others:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        servers.stop()
        shutil.rmtree(tmp, ignore_errors=True)

    for p in problems:
        print("units-test: FAILED: " + p, file=sys.stderr)
    if not problems:
        print("units-test: ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
