#!/usr/bin/env python3
"""Finishes the built page folder (run by the web build after every build):

- a content-hashed copy of every file the page loads (app.3f9c0a12de.wasm,
  assets/logo@2x.0b1c2d3e4f.png): a name that never changes content, so a browser (and any
  host) may keep it for good, and a new build changes the names of the files that changed only;
- index.html and the web app manifest from their templates, naming the hashed copies, with the
  page's table of them (Module.dolveFiles) and the release in place of @DOLVE_VERSION@;
- sw.js, the service worker, from its template: the build's version (from every file's
  content) and its lists of files (what it keeps at install, by the device's pixel ratio, and
  every file of the build), so a changed build is a changed worker;
- NAME.gz and NAME.br beside every file that compresses, for a server to send in their place
  (scripts/serve.py does; README says how other hosts do).

The plain names stay too, for tools and tests; the page asks for the hashed ones alone, and
shipped_files() lists what a host needs. Only files that changed are compressed again.
"""

import argparse
import gzip
import hashlib
import json
import os
import re
import shutil
import sys

COMPRESSED = (".gz", ".br")
# Pictures and fonts are compressed formats already.
COMPRESSIBLE = (".html", ".js", ".wasm", ".webmanifest", ".json", ".wav", ".svg", ".css")
WORKER = "sw.js"
# Entry points: their names are what a browser is given, so they are never hashed.
PAGE, MANIFEST = "index.html", "manifest.webmanifest"
HASHED = re.compile(r"^(.*)\.([0-9a-f]{10})(\.[^./]+)$")


def hashed_name(path, data):
    stem, ext = os.path.splitext(path)
    return "%s.%s%s" % (stem, hashlib.sha256(data).hexdigest()[:10], ext)


def build_files(root):
    """The build's own files, by their plain names (no copies made here)."""
    out = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            if path.endswith(COMPRESSED) or path in (WORKER, PAGE, MANIFEST) or HASHED.match(path):
                continue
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
    import brotli  # Debian's python3-brotli; only compressing needs it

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


def copy(source, target):
    """target as a copy of source: a copy, not a link, since the build rewrites its files in
    place and a hashed name must keep its content."""
    if not os.path.exists(target):
        shutil.copy2(source, target)


def make_hashed(root, files):
    """The hashed copy of every file, its compressed copies beside it; returns {plain: hashed}."""
    names = {}
    for f in files:
        with open(os.path.join(root, f), "rb") as fh:
            names[f] = hashed_name(f, fh.read())
        for ext in ("",) + COMPRESSED:
            source, target = os.path.join(root, f + ext), os.path.join(root, names[f] + ext)
            if os.path.exists(source):
                copy(source, target)
            elif os.path.exists(target):
                os.remove(target)
    # The copies of an earlier build's contents go.
    keep = set(names.values())
    for folder, _, found in os.walk(root):
        for name in found:
            path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            plain = path[:-3] if path.endswith(COMPRESSED) else path
            if HASHED.match(plain) and plain not in keep:
                os.remove(os.path.join(root, path))
    return names


def name_files(text, names):
    """text with every mention of a plain name (in an attribute, a url() or a JSON string) made
    the hashed one."""
    for plain in sorted(names, key=len, reverse=True):
        text = re.sub(r'(?<=["\'(\s])%s(?=["\')\s,])' % re.escape(plain), names[plain], text)
    return text


def worker_lists(names):
    """What the worker keeps at install: the page, its code, fonts, sounds and icons, and the
    pictures of one pixel ratio (lo: 1x, hi: @2x where there is one) but not the achievements',
    which come when one is first earned; and every file of the build, kept as it is fetched."""
    # The page is kept under the folder's address (the worker answers any page address with it).
    core, lo, hi = ["./", MANIFEST], [], []
    pictures = [f for f in names if f.endswith(".png") and not os.path.basename(f).startswith("app_icon")]
    for f in sorted(names):
        if f not in pictures:
            core.append(names[f])
    for f in sorted(pictures):
        base = os.path.basename(f)
        if base.startswith("achievement_") or "@2x." in base:
            continue
        lo.append(names[f])
        stem, ext = os.path.splitext(f)
        hi.append(names.get(stem + "@2x" + ext, names[f]))
    every = ["./", PAGE, MANIFEST] + sorted(names.values())
    return {"core": core, "lo": lo, "hi": hi, "all": every}


def shipped_files(root):
    """Every file a host needs to serve the finished page in root (compressed copies included)."""
    out = []
    for folder, _, found in os.walk(root):
        for name in found:
            path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            plain = path[:-3] if path.endswith(COMPRESSED) else path
            if plain in (PAGE, MANIFEST, WORKER) or HASHED.match(plain):
                out.append(path)
    return sorted(out)


def main_with(root, worker_template, page_template, manifest_template, release):
    """Finishes the page folder root from the three templates."""
    args = argparse.Namespace(dir=root, worker=worker_template, page=page_template, manifest=manifest_template)
    files = build_files(args.dir)
    for f in files:
        if f.endswith(COMPRESSIBLE):
            compress(os.path.join(args.dir, f))
    names = make_hashed(args.dir, files)

    with open(args.manifest, encoding="utf-8") as f:
        manifest = name_files(f.read(), names).replace("@DOLVE_VERSION@", release)
    write_if_changed(os.path.join(args.dir, MANIFEST), manifest.encode())
    with open(args.page, encoding="utf-8") as f:
        page = name_files(f.read(), names).replace("@DOLVE_VERSION@", release)
    page = page.replace("/*@FILES@*/{}", json.dumps(names, sort_keys=True, separators=(",", ":")))
    write_if_changed(os.path.join(args.dir, PAGE), page.encode())

    digest = hashlib.sha256()
    for f in [PAGE, MANIFEST] + [names[f] for f in files]:
        digest.update(f.encode() + b"\0")
        with open(os.path.join(args.dir, f), "rb") as fh:
            digest.update(hashlib.sha256(fh.read()).digest())
    with open(args.worker, encoding="utf-8") as f:
        worker = f.read()
    worker = worker.replace("@VERSION@", digest.hexdigest()[:16]).replace("@FILES@", json.dumps(worker_lists(names)))
    write_if_changed(os.path.join(args.dir, WORKER), worker.encode())
    for f in (PAGE, MANIFEST, WORKER):
        compress(os.path.join(args.dir, f))

    # Compressed copies of files that are gone.
    for folder, _, found in os.walk(args.dir):
        for name in found:
            if name.endswith(COMPRESSED) and not os.path.exists(os.path.join(folder, name[:-3])):
                os.remove(os.path.join(folder, name))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dir", required=True)
    parser.add_argument("--worker", required=True, help="the service worker's template")
    parser.add_argument("--page", required=True, help="index.html's template")
    parser.add_argument("--manifest", required=True, help="the web app manifest's template")
    parser.add_argument("--release", required=True, help="the release the loading screen shows")
    args = parser.parse_args()
    main_with(args.dir, args.worker, args.page, args.manifest, args.release)
    return 0


if __name__ == "__main__":
    sys.exit(main())
