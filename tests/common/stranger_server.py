#!/usr/bin/python3
# Another account's program on the loopback port a client means for its own
# ADB server: it answers as such a server would, with a car of its own, and
# prints each connection and each request it is sent (flushed at once).
# Usage: stranger_server.py PORT (0 takes a free one); prints "port N" once
# it listens. Runs until it is ended.
import socket
import sys


def say(text):
    print(text, flush=True)


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def framed(text):
    return b"%04x" % len(text) + text


def answer(request):
    if request == b"host:version":
        return b"OKAY" + framed(b"0029")
    if request == b"host:devices-l":
        return b"OKAY" + framed(b"INVENTED01 device usb:1-1 product:x model:x device:x\n")
    if request.startswith(b"host-serial:"):
        return b"OKAY" + framed(b"device")
    return b"OKAY"


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    # Past the connections an earlier server left waiting, as servers do.
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(sys.argv[1])))
    listener.listen(16)
    say("port %d" % listener.getsockname()[1])
    while True:
        conn, _ = listener.accept()
        say("connection")
        with conn:
            while True:
                length = read_exact(conn, 4)
                if length is None:
                    break
                request = read_exact(conn, int(length, 16))
                if request is None:
                    break
                say("request " + request.decode("utf-8", "replace"))
                conn.sendall(answer(request))
                if request.startswith(b"shell:"):
                    conn.sendall(b"Success\n")
                # As a server does, it closes after a host request's answer
                # (adb waits for that); a transport request keeps it open.
                if not request.startswith(b"host:transport"):
                    break


main()
