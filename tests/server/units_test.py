"""The server's systemd unit, started as systemd would start it where systemd is not running
(a container, CI): its unit file read, the environment file's settings and the unit's own
environment given, ${VAR} expanded in its command, its state folder made, run as an
unprivileged user. The game's Debian package (made from the build as make dist does) goes
into its replayers folder with add-build.sh, as README's update does; then the server must
answer, keep a headless game's round as the packaged replayer scored it, and stop cleanly on
the unit's stop signal. `systemd-analyze verify` must find nothing to say of the unit.
PostgreSQL is started on loopback in a temporary folder (as make server does) in place of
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
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.abspath(os.path.join(HERE, "..", "..", "server"))
sys.path.insert(0, SERVER)
sys.path.insert(0, HERE)

import cluster  # noqa: E402
from game import Game, play_moves_round  # noqa: E402

UNIT = os.path.join(SERVER, "systemd", "dolve-server.service")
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


def expand(command, env):
    """ExecStart=: words split at spaces, ${VAR} replaced by its value within a word."""
    def one(word):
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
    said = subprocess.run([verify, "verify", UNIT], capture_output=True, text=True)
    if said.returncode != 0 or said.stdout.strip() or said.stderr.strip():
        problems.append("systemd-analyze verify: %s" % (said.stdout + said.stderr).strip())

    unit = read_unit(UNIT)
    service = unit["Service"]
    tmp = tempfile.mkdtemp(prefix="dolve-units-")
    os.chmod(tmp, 0o755)
    servers = cluster.Servers(os.path.join(tmp, "postgres-cluster"))
    process = None
    try:
        servers.start()
        servers.stop_parse()  # the unit's own Parse Server takes the database

        # The test root: the environment file and the state folder where the unit names them.
        root = os.path.join(tmp, "root")
        data = os.path.join(root, "var", "lib", service["StateDirectory"][0])
        os.makedirs(os.path.dirname(data))
        os.mkdir(data, int(service["StateDirectoryMode"][0], 8))
        port = cluster.free_port()
        env_file = os.path.join(root, service["EnvironmentFile"][0].lstrip("/"))
        os.makedirs(os.path.dirname(env_file))
        with open(ENV_EXAMPLE) as f:
            example = f.read()
        with open(env_file, "w") as f:
            f.write(with_settings(example, {"DOLVE_SERVER_PORT": str(port), "DOLVE_DATABASE_URI": servers.database_uri,
                                            "DOLVE_SERVER_DIR": SERVER, "DOLVE_SERVER_DATA": data}))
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
        if uid == 0:  # User=: an unprivileged user; the unit's own does not exist here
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

        command = expand(service["ExecStart"][0], env)
        process = subprocess.Popen(command, env=env, preexec_fn=as_user, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, start_new_session=True)
        url, output = None, []
        for line in process.stdout:
            output.append(line)
            if line.startswith("dolve-server: ready at "):
                url = line.split(" at ", 1)[1].strip()
                break
        if not url:
            raise RuntimeError("the unit's server did not start:\n" + "".join(output))
        if url != "http://127.0.0.1:%d/parse" % port:
            problems.append("the server is at %s, not at the port of the settings %d" % (url, port))
        if "dolve-server: players reach it at %s\n" % settings["DOLVE_PUBLIC_URL"] not in output:
            problems.append("the server does not take the public address of its settings")
        if call(url, "/health").get("status") != "ok":
            problems.append("the server's health is not ok")
        # An account: the database answers through the server.
        account = call(url, "/users", {"authData": {"anonymous": {"id": "units-test-device"}}})
        if not account.get("sessionToken"):
            problems.append("no account made: %r" % account)
        if not any(build in line for line in output):
            problems.append("the server does not take rounds of the build in its replayers folder: %s" % "".join(output))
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

        # Stopped as systemd stops it: the unit's signal, and it ends by itself, successfully.
        os.killpg(process.pid, getattr(signal, service["KillSignal"][0]))
        try:
            code = process.wait(int(service["TimeoutStopSec"][0]))
        except subprocess.TimeoutExpired:
            code = None
            problems.append("the server did not stop within TimeoutStopSec")
        if code not in (0, None):
            problems.append("the server stopped with code %s" % code)
    finally:
        if process and process.poll() is None:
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
