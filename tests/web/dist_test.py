#!/usr/bin/env python3
"""make web-dist's folder served as a host would serve it: nginx on loopback with the folder's
own nginx.conf (started here, stopped on every exit). Every file of the folder is answered with
the Cache-Control its `_headers` rule says (the two forms of the policy agree), the compressed
copy is sent where the browser takes it, the wasm and the manifest have their types, every
file the service worker keeps is there, and the screenshots the metainfo points to are served.

    python3 tests/web/dist_test.py --dist build-web-dist --metainfo build/dist/game.dolve.Dolve.metainfo.xml
"""

import argparse
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

BROTLI_MODULE = "/usr/lib/nginx/modules/ngx_http_brotli_static_module.so"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def read_headers(path):
    """{url path: Cache-Control} from a _headers file."""
    rules, current = {}, None
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            if not line[0].isspace():
                current = line.strip()
            elif current and line.strip().lower().startswith("cache-control:"):
                rules[current] = line.split(":", 1)[1].strip()
    return rules


def get(base, path, encoding=None):
    request = urllib.request.Request(base + path, headers={"Accept-Encoding": encoding or "identity"})
    try:
        with urllib.request.urlopen(request, timeout=10) as r:
            return r.status, {k.lower(): v for k, v in r.headers.items()}, r.read()
    except urllib.error.HTTPError as e:
        return e.code, {k.lower(): v for k, v in e.headers.items()}, b""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dist", required=True)
    parser.add_argument("--metainfo", required=True)
    args = parser.parse_args()
    dist = os.path.abspath(args.dist)
    problems = []
    nginx = shutil.which("nginx") or "/usr/sbin/nginx"
    tmp = tempfile.mkdtemp(prefix="dolve-dist-")
    port = free_port()
    conf = os.path.join(tmp, "nginx.conf")
    with open(conf, "w") as f:
        f.write("load_module %s;\n" % BROTLI_MODULE)
        f.write("daemon off; master_process on; worker_processes 1; pid %s/nginx.pid; error_log stderr;\n" % tmp)
        if os.geteuid() == 0:
            f.write("user root;\n")
        f.write("events { worker_connections 64; }\n")
        f.write("http { include /etc/nginx/mime.types; access_log off;\n")
        for t in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"):
            f.write("  %s_temp_path %s/%s;\n" % (t, tmp, t))
        f.write("  server { listen 127.0.0.1:%d; root %s; include %s/nginx.conf; }\n}\n" % (port, dist, dist))
    server = subprocess.Popen([nginx, "-c", conf, "-p", tmp], stderr=subprocess.PIPE, text=True)
    try:
        base = "http://127.0.0.1:%d" % port
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if server.poll() is not None:
                    raise SystemExit("dist-test: nginx did not start: " + server.stderr.read())
                time.sleep(0.05)

        rules = read_headers(os.path.join(dist, "_headers"))
        files = []
        for folder, _, names in os.walk(dist):
            for name in names:
                rel = os.path.relpath(os.path.join(folder, name), dist)
                if not rel.endswith((".br", ".gz")) and rel not in ("_headers", "nginx.conf"):
                    files.append("/" + rel)
        for path in sorted(files) + ["/"]:
            if path not in rules:
                problems.append("%s has no rule in _headers" % path)
                continue
            status, headers, _ = get(base, path)
            if status != 200 or headers.get("cache-control") != rules[path]:
                problems.append("%s: %s with Cache-Control %r, its rule says %r" % (
                    path, status, headers.get("cache-control"), rules[path]))
        # The page asks for its files by content-named names, from index.html's table of them.
        with open(os.path.join(dist, "index.html")) as f:
            named = json.loads(re.search(r"dolveFiles: (\{.*?\}),", f.read()).group(1))
        wasm, js, font = ("/" + named[f] for f in ("app.wasm", "app.js", "assets/VarelaRound-Regular.woff2"))
        # The policy itself: what must be checked at every load, and what may be kept.
        for path, cache in (("/", "no-cache"), ("/index.html", "no-cache"), ("/sw.js", "no-cache"),
                            ("/manifest.webmanifest", "no-cache"), (wasm, "public, max-age=31536000, immutable"),
                            ("/screenshots/menu.png", "public, max-age=86400")):
            if rules.get(path) != cache:
                problems.append("%s is cached as %r, not %r" % (path, rules.get(path), cache))

        for path, encoding in ((wasm, "br"), (js, "gzip"), ("/index.html", "br, gzip")):
            status, headers, body = get(base, path, encoding)
            want = encoding.split(",")[0]
            with open(os.path.join(dist, path.lstrip("/") + (".br" if want == "br" else ".gz")), "rb") as f:
                copy = f.read()
            if headers.get("content-encoding") != want or body != copy:
                problems.append("%s with Accept-Encoding %s: sent %r, not the %s copy" % (
                    path, encoding, headers.get("content-encoding"), want))
        for path, kind in ((wasm, "application/wasm"), ("/manifest.webmanifest", "application/manifest+json"),
                           (font, "font/woff2")):
            status, headers, _ = get(base, path)
            if headers.get("content-type") != kind:
                problems.append("%s is sent as %r, not %s" % (path, headers.get("content-type"), kind))

        # Every file the service worker keeps for play without a network.
        with open(os.path.join(dist, "sw.js")) as f:
            kept = json.loads(re.search(r"var FILES = (\{.*?\});", f.read(), re.S).group(1))["all"]
        for name in kept:
            path = "/" + name.lstrip("./") if name != "./" else "/"
            if get(base, path)[0] != 200:
                problems.append("the service worker keeps %s, which the folder lacks" % name)

        # The screenshots the software centre fetches, at the addresses the metainfo gives.
        root = ET.parse(args.metainfo).getroot()
        site = root.find("url[@type='homepage']").text.rstrip("/")
        for image in root.iter("image"):
            if not image.text.startswith(site + "/"):
                problems.append("the screenshot %s is not on the page's site %s" % (image.text, site))
                continue
            status, headers, _ = get(base, image.text[len(site):])
            if status != 200 or headers.get("content-type") != "image/png":
                problems.append("the screenshot %s is not served (%s)" % (image.text, status))
    finally:
        server.terminate()
        server.wait(10)
        shutil.rmtree(tmp, ignore_errors=True)
    for p in problems:
        print("dist-test: FAILED: " + p, file=sys.stderr)
    if not problems:
        print("dist-test: ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
