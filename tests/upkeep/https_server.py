#!/usr/bin/env python3
"""Loopback update server for the upkeep tests.

Serves ROOT over HTTPS (ROOT/installer/... at /installer/...). Modes:
  files    static files; an installer (not a checksum or a statement) is sent
           in slow pieces
  nohead   HEAD answered with 405
  nolength HEAD answered without Content-Length
  redirect every /installer/ address answers 302 to the same file under /mirror/
  redirect-http  the same to plain HTTP on the next port, where the files are
  cut      GET of a file that is not a checksum sends half the body, then closes
  overlong GET of an installer sends it and 8 MiB more, the end marked by the
           close only (HEAD announces the file's true length)
  announced-overlong  the same, with the longer length announced by GET
  huge     HEAD and GET announce 300 MiB; GET sends the installer and more
  nolength-huge  GET sends the installer and more, to 300 MiB, and neither
           HEAD nor GET announces a length
  hang     TCP only: accepts connections and never answers
  silent   files, but a request for an installer (HEAD or GET) is read after
           TLS and never answered (for a minute, then the connection closes)
  silent-get  the same for GET alone
  trickle-<N>ms  files, but an installer's body comes one byte every N ms
           (for a minute, then the connection closes)
  headers-60k, headers-70k  files, every answer with that many KiB of
           headers (filler lines of about 1 KiB)
  http-lines-70k  the same with 70 KiB of lines that begin "HTTP/"
  interim-40k  every GET answer has 40 KiB of headers and comes after an
           interim answer (103) with 40 KiB of its own
  redirect-40k  redirect, each answer with 40 KiB of headers
"""
import argparse
import os
import re
import socket
import ssl
import threading
import time
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--root", required=True)
    p.add_argument("--mode", default="files")
    a = p.parse_args()

    if a.mode == "hang":
        hang(a.port)
        return

    # (KiB, name prefix) of the filler headers every answer carries.
    filler = {
        "headers-60k": (60, "X-Filler"),
        "headers-70k": (70, "X-Filler"),
        "http-lines-70k": (70, "HTTP/Filler"),
        "interim-40k": (40, "X-Filler"),
        "redirect-40k": (40, "X-Filler"),
    }.get(a.mode)
    trickle = re.fullmatch(r"trickle-(\d+)ms", a.mode)
    # How long a misbehaving server keeps it up: a client without limits
    # ends a test in a minute rather than never.
    given_up = 60

    class Handler(SimpleHTTPRequestHandler):
        def __init__(self, *args, **kw):
            super().__init__(*args, directory=a.root, **kw)

        def log_message(self, *args):
            pass

        def end_headers(self):
            if filler:
                want = filler[0] * 1024
                n = 0
                while want > 0:
                    line = "%s-%03d: %s" % (filler[1], n, "x" * 1000)
                    self.send_header(*line.split(": ", 1))
                    want -= len(line) + 2
                    n += 1
            super().end_headers()

        def send_response(self, code, message=None):
            if a.mode == "interim-40k" and self.command == "GET":
                self.send_response_only(103)
                self.end_headers()
            super().send_response(code, message)

        def installer(self):
            path = self.translate_path(self.path)
            return os.path.isfile(path) and not path.endswith((".md5", ".sig"))

        def hold(self):
            # The request was read; no answer comes.
            time.sleep(given_up)
            self.close_connection = True

        def translate_path(self, path):
            if path.startswith("/mirror/"):
                path = path[len("/mirror"):]
            return super().translate_path(path)

        def redirected(self):
            if a.mode not in ("redirect", "redirect-http", "redirect-40k") or \
                    not self.path.startswith("/installer/"):
                return False
            self.send_response(302)
            where = "/mirror" + self.path
            if a.mode == "redirect-http":
                where = "http://127.0.0.1:%d%s" % (a.port + 1, where)
            self.send_header("Location", where)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return True

        def do_HEAD(self):
            if a.mode == "silent" and self.installer():
                self.hold()
                return
            if self.redirected():
                return
            if a.mode == "nohead":
                self.send_error(405)
                return
            if a.mode == "huge":
                self.send_response(200)
                self.send_header("Content-Length", str(300 << 20))
                self.end_headers()
                return
            if a.mode in ("nolength", "nolength-huge"):
                path = self.translate_path(self.path)
                if not os.path.isfile(path):
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.end_headers()
                return
            super().do_HEAD()

        def do_GET(self):
            if a.mode in ("silent", "silent-get") and self.installer():
                self.hold()
                return
            if self.redirected():
                return
            path = self.translate_path(self.path)
            if trickle and self.installer():
                self.send_trickle(path, int(trickle.group(1)) / 1000)
                return
            if a.mode == "cut" and self.installer():
                data = self.announce(path)
                self.wfile.write(data[: len(data) // 2])
                self.wfile.flush()
                self.connection.shutdown(socket.SHUT_RDWR)
                self.close_connection = True
                return
            if self.installer():
                if a.mode in ("overlong", "announced-overlong", "huge", "nolength-huge"):
                    self.send_longer(path)
                else:
                    self.send_slowly(path)
                return
            super().do_GET()

        def send_longer(self, path):
            # More than the installer: a client must stop on its own.
            with open(path, "rb") as f:
                data = f.read()
            total = (300 << 20) if a.mode.endswith("huge") else len(data) + (8 << 20)
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if a.mode in ("announced-overlong", "huge"):
                self.send_header("Content-Length", str(total))
            self.end_headers()
            self.close_connection = True
            filler = b"\0" * (1 << 20)
            try:
                self.wfile.write(data)
                sent = len(data)
                while sent < total:
                    piece = filler[: total - sent]
                    self.wfile.write(piece)
                    sent += len(piece)
                self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass

        def announce(self, path):
            # A 200 that announces the file's length; its bytes to send.
            with open(path, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            return data

        def send_trickle(self, path, interval):
            data = self.announce(path)
            self.close_connection = True
            end = time.monotonic() + given_up
            try:
                for at in range(len(data)):
                    if time.monotonic() >= end:
                        break
                    self.wfile.write(data[at:at + 1])
                    self.wfile.flush()
                    time.sleep(interval)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass

        def send_slowly(self, path):
            # An installer arrives over a while, so progress can be watched.
            data = self.announce(path)
            for at in range(0, len(data), 64 * 1024):
                self.wfile.write(data[at:at + 64 * 1024])
                self.wfile.flush()
                time.sleep(0.005)

    if a.mode == "redirect-http":
        plain = ThreadingHTTPServer(("127.0.0.1", a.port + 1), Handler)
        plain.daemon_threads = True
        threading.Thread(target=plain.serve_forever, daemon=True).start()

    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(a.cert, a.key)
    httpd = ThreadingHTTPServer(("127.0.0.1", a.port), Handler)
    httpd.daemon_threads = True
    httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
    httpd.serve_forever()


def hang(port):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.listen(16)
    held = []
    while True:
        c, _ = s.accept()
        held.append(c)


if __name__ == "__main__":
    main()
