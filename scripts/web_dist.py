#!/usr/bin/env python3
"""Makes the page into a folder any static host serves (make web-dist): the finished web build
(the files the page asks for, by their content-named names) with its compressed copies
(NAME.br, NAME.gz) beside the files, the screenshots the software
centre's metainfo points to, and the cache policy of every file, written down from one table
in two forms: `_headers` (what static-site services read: Netlify, Cloudflare Pages), one rule
per file, and `nginx.conf` (lines for the nginx server block whose root is the folder, which
also sends the compressed copies, with gzip_static and brotli_static).

    scripts/web_dist.py --site build-web --screenshots build/screenshots --out build-web-dist
"""

import argparse
import fnmatch
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "web"))
import finish_page  # noqa: E402  (engine/web/finish_page.py: the content-named files and what ships)

# The cache policy, first match wins. A content-named file (app.3f9c0a12de.wasm: its name is
# made from its bytes) never changes, so it is kept for good. The start page, the service worker
# and the manifest keep their names and are checked at every load, so a new build is found at
# once (a 304 from the host's ETag or Last-Modified when unchanged). The screenshots change with
# a release at most.
KEPT = "public, max-age=31536000, immutable"
POLICY = (
    ("index.html", "no-cache"),
    ("sw.js", "no-cache"),
    ("manifest.webmanifest", "no-cache"),
    ("screenshots/*", "public, max-age=86400"),
    ("*", "no-cache"),
)
COMPRESSED = (".br", ".gz")
WRITTEN = ("_headers", "nginx.conf")


def policy_of(path):
    if finish_page.HASHED.match(path):
        return KEPT
    return next(cache for pattern, cache in POLICY if fnmatch.fnmatchcase(path, pattern))


def files_of(root):
    out = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            if not path.endswith(COMPRESSED) and path not in WRITTEN:
                out.append(path)
    return sorted(out)


def headers_file(files):
    lines = ["# The page's cache policy, one rule per file (made by scripts/web_dist.py), in the",
             "# _headers form of static-site services, which send the compressed copies themselves.",
             "/", "  Cache-Control: " + policy_of("index.html")]
    for f in files:
        lines += ["/" + f, "  Cache-Control: " + policy_of(f)]
    return "\n".join(lines) + "\n"


def nginx_file(files):
    lines = ["# The page's cache policy for nginx, one location per file (made by scripts/web_dist.py):",
             "# include it in the https server block whose root is this folder. nginx sends NAME.br or",
             "# NAME.gz where the browser takes it: gzip_static is nginx's own, brotli_static comes with",
             "# Debian's libnginx-mod-http-brotli-static (without it, remove that line).",
             "gzip_static on;",
             "brotli_static on;",
             "index index.html;",
             'location = / { add_header Cache-Control "%s" always; }' % policy_of("index.html")]
    for f in files:
        # Debian's mime.types has no type for the manifest.
        types = " types { application/manifest+json webmanifest; }" if f.endswith(".webmanifest") else ""
        lines.append('location = /%s {%s add_header Cache-Control "%s" always; }' % (f, types, policy_of(f)))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", required=True, help="the finished web build (make web)")
    parser.add_argument("--screenshots", required=True, help="the screenshots the native build made")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "sw.js")):
        sys.exit("web-dist: no finished page in %s (make web)" % args.site)
    shots = sorted(f for f in os.listdir(args.screenshots) if f.endswith(".png")) if os.path.isdir(args.screenshots) else []
    if not shots:
        sys.exit("web-dist: no screenshots in %s (build the native game)" % args.screenshots)
    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    # What the page asks for: the content-named files, not the build's plain copies of them.
    for f in finish_page.shipped_files(args.site):
        os.makedirs(os.path.dirname(os.path.join(args.out, f)), exist_ok=True)
        shutil.copy2(os.path.join(args.site, f), os.path.join(args.out, f))
    os.makedirs(os.path.join(args.out, "screenshots"))
    for f in shots:
        shutil.copy2(os.path.join(args.screenshots, f), os.path.join(args.out, "screenshots", f))
    files = files_of(args.out)
    with open(os.path.join(args.out, "_headers"), "w") as f:
        f.write(headers_file(files))
    with open(os.path.join(args.out, "nginx.conf"), "w") as f:
        f.write(nginx_file(files))
    print("web-dist: the page is in %s; README's \"Putting the page on a host\" says how to serve it" % args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
