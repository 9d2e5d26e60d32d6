#!/usr/bin/env python3
"""Serves the web build (build-web/) with Python's http.server and prints its address.

Where the build has a compressed copy of a file (NAME.br, NAME.gz; the web build makes them)
and the browser takes that encoding, the copy is sent in its place.

    scripts/serve.py [--dir build-web] [--host 127.0.0.1] [--port 8000]

Only this machine can reach 127.0.0.1. To play on a phone on the same network, pass
--host 0.0.0.0 (make serve HOST=0.0.0.0): every device on that network can then load the page.
"""

import argparse
import email.utils
import functools
import http.server
import os
import socket
import sys
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    """Static files with the types a browser wants for the page, compressed where the build has
    a compressed copy, and no caching of the game's code."""

    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map)
    extensions_map.update({".wasm": "application/wasm", ".js": "text/javascript",
                           ".webmanifest": "application/manifest+json", ".woff2": "font/woff2"})

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not urllib.parse.urlsplit(self.path).path.endswith("/"):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, "index.html")
        accepted = [e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")]
        for encoding, ext in (("br", ".br"), ("gzip", ".gz")):
            if encoding in accepted and os.path.isfile(path) and os.path.isfile(path + ext):
                try:
                    f = open(path + ext, "rb")
                except OSError:
                    continue
                stat = os.fstat(f.fileno())
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                self.send_header("Content-Encoding", encoding)
                self.send_header("Content-Length", str(stat.st_size))
                self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
                self.send_header("Vary", "Accept-Encoding")
                self.end_headers()
                return f
        return super().send_head()

    def end_headers(self):
        # A rebuilt game is picked up at the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


class QuietHandler(Handler):
    def log_message(self, *args):
        pass


class QuietServer(http.server.ThreadingHTTPServer):
    # A test stops the server under the browser's open connections.
    def handle_error(self, request, client_address):
        pass

    def shutdown_request(self, request):
        try:
            super().shutdown_request(request)
        except OSError:
            pass


def make_server(directory, host, port, quiet=False):
    handler = functools.partial(QuietHandler if quiet else Handler, directory=directory)
    return (QuietServer if quiet else http.server.ThreadingHTTPServer)((host, port), handler)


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
