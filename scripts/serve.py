#!/usr/bin/env python3
"""Serves the web build (build-web/) with Python's http.server and prints its address.

    scripts/serve.py [--dir build-web] [--host 127.0.0.1] [--port 8000]

Only this machine can reach 127.0.0.1. To play on a phone on the same network, pass
--host 0.0.0.0 (make serve HOST=0.0.0.0): every device on that network can then load the page.
"""

import argparse
import functools
import http.server
import os
import socket
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    """Static files with the types a browser wants for the page, and no caching of the game's code."""

    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map)
    extensions_map.update({".wasm": "application/wasm", ".js": "text/javascript",
                           ".webmanifest": "application/manifest+json"})

    def end_headers(self):
        # A rebuilt game is picked up at the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


class QuietHandler(Handler):
    def log_message(self, *args):
        pass


def make_server(directory, host, port, quiet=False):
    handler = functools.partial(QuietHandler if quiet else Handler, directory=directory)
    return http.server.ThreadingHTTPServer((host, port), handler)


def main():
    parser = argparse.ArgumentParser(description="Serves the web build of Dolve.")
    parser.add_argument("--dir", default="build-web")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8000)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.dir, "index.html")):
        print("serve: no page in %s; run make web first" % args.dir, file=sys.stderr)
        return 1
    try:
        server = make_server(args.dir, args.host, args.port)
    except OSError as e:
        print("serve: cannot listen on %s:%d (%s); pick another with PORT=..." % (args.host, args.port, e.strerror),
              file=sys.stderr)
        return 1
    port = server.server_address[1]
    print("serve: Dolve is at http://%s:%d/ (Ctrl+C stops it)" % ("127.0.0.1" if args.host == "127.0.0.1" else
                                                                 args.host, port), flush=True)
    if args.host in ("0.0.0.0", ""):
        try:
            name = socket.gethostbyname(socket.gethostname())
            print("serve: on this network, try http://%s:%d/" % (name, port), flush=True)
        except OSError:
            pass
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
