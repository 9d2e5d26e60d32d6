#!/usr/bin/env python3
"""Serves the web build (build-web/) with Python's http.server and prints its address.

Where the build has a compressed copy of a file (NAME.br, NAME.gz; the web build makes them)
and the browser takes that encoding, the copy is sent in its place. A file with a
content-hashed name (app.3f9c0a12de.wasm) may be kept by the browser for good; every other one
is checked again at each load, and answered 304 when the browser's copy is still the one.

    scripts/serve.py [--dir build-web] [--host 127.0.0.1] [--port 8000]

Only this machine can reach 127.0.0.1. To play on a phone on the same network, pass
--host 0.0.0.0 (make serve HOST=0.0.0.0): every device on that network can then load the page.
"""

import argparse
import collections
import email.utils
import functools
import http.server
import os
import re
import socket
import sys
import threading
import urllib.parse

# A name the web build gives a file after its content (finish_page.py): never other bytes.
HASHED = re.compile(r"\.[0-9a-f]{10}\.[^./]+$")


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
                if self.unchanged_since(stat.st_mtime):
                    f.close()
                    self.send_response(304)
                    self.send_header("Vary", "Accept-Encoding")
                    self.end_headers()
                    return None
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                self.send_header("Content-Encoding", encoding)
                self.send_header("Content-Length", str(stat.st_size))
                self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
                self.send_header("Vary", "Accept-Encoding")
                self.end_headers()
                return f
        return super().send_head()

    def unchanged_since(self, mtime):
        """True when the request's If-Modified-Since is the file's time or later (and no
        If-None-Match overrides it, as http.server itself does)."""
        since = self.headers.get("If-Modified-Since")
        if not since or "If-None-Match" in self.headers:
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError, IndexError, OverflowError):
            return False
        return when is not None and when.tzinfo is not None and int(mtime) <= when.timestamp()

    def end_headers(self):
        if HASHED.search(urllib.parse.urlsplit(self.path).path):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            # A rebuilt game is picked up at the next reload.
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def copyfile(self, source, outputfile):
        # The bodies sent, for measuring what a visit costs.
        data = source.read()
        outputfile.write(data)
        with self.server.count_lock:
            self.server.bytes_sent += len(data)
            self.server.sent.append((self.path, 200, len(data)))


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
    server = (QuietServer if quiet else http.server.ThreadingHTTPServer)((host, port), handler)
    server.bytes_sent, server.sent, server.count_lock = 0, collections.deque(maxlen=10000), threading.Lock()
    return server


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
