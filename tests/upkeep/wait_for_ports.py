"""Waits until something accepts on each loopback port named; fails after 5 s per port."""
import socket
import sys
import time

for port in map(int, sys.argv[1:]):
    for _ in range(250):
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            break
        except OSError:
            time.sleep(0.02)
    else:
        sys.exit("no server on port %d" % port)
