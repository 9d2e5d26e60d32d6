#!/usr/bin/env python3
"""Finishes the built page folder (run by the web build after every build):

- sw.js, the service worker, from its template: the list of every file of the build and a
  version made from their contents, so a changed build is a changed worker, which the browser
  installs at the next launch;
- NAME.gz and NAME.br beside every file that compresses, for a server to send in their place
  (scripts/serve.py does; README says how other hosts do).

Only files that changed are compressed again.
"""

import argparse
import gzip
import hashlib
import json
import os
import sys

import brotli

COMPRESSED = (".gz", ".br")
# Pictures and fonts are compressed formats already.
COMPRESSIBLE = (".html", ".js", ".wasm", ".webmanifest", ".json", ".wav", ".svg", ".css")
WORKER = "sw.js"


def build_files(root):
    out = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            if not path.endswith(COMPRESSED) and path != WORKER:
                out.append(path)
    return sorted(out)


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def compress(path):
    with open(path, "rb") as f:
        data = f.read()
    for ext, pack in ((".gz", lambda d: gzip.compress(d, 9, mtime=0)), (".br", lambda d: brotli.compress(d, quality=11))):
        target = path + ext
        if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(path):
            continue
        packed = pack(data)
        if len(packed) < 0.9 * len(data):
            write_if_changed(target, packed)
        elif os.path.exists(target):
            os.remove(target)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dir", required=True)
    parser.add_argument("--worker", required=True, help="the service worker's template")
    args = parser.parse_args()
    files = build_files(args.dir)
    digest = hashlib.sha256()
    for f in files:
        digest.update(f.encode() + b"\0")
        with open(os.path.join(args.dir, f), "rb") as fh:
            digest.update(hashlib.sha256(fh.read()).digest())
    with open(args.worker, encoding="utf-8") as f:
        worker = f.read()
    # The folder itself is the start page.
    worker = worker.replace("@VERSION@", digest.hexdigest()[:16]).replace("@FILES@", json.dumps(["./"] + files))
    write_if_changed(os.path.join(args.dir, WORKER), worker.encode())

    for f in files + [WORKER]:
        if f.endswith(COMPRESSIBLE):
            compress(os.path.join(args.dir, f))
    # Compressed copies of files that are gone.
    for folder, _, names in os.walk(args.dir):
        for name in names:
            if name.endswith(COMPRESSED) and not os.path.exists(os.path.join(folder, name[:-3])):
                os.remove(os.path.join(folder, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
