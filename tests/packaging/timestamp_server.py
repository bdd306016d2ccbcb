#!/usr/bin/env python3
"""timestamp_server.py CERT KEY CHAIN FOLDER

An RFC 3161 time-stamp server on a free loopback port, for the signing
tests: each POSTed query is answered by `openssl ts -reply` with the TSA
certificate CERT (extended key usage timeStamping) and its KEY, the reply
carrying CHAIN. Prints the port, then serves until its standard input
closes. FOLDER holds openssl's configuration and serial file.
"""
import http.server
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

cert, key, chain, folder = sys.argv[1:5]
config = Path(folder) / "tsa.cnf"
config.write_text(f"""[tsa]
default_tsa = tsa_config
[tsa_config]
serial = {folder}/tsa-serial
signer_digest = sha256
default_policy = 1.3.6.1.4.1.99999.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
""")


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with tempfile.TemporaryDirectory(dir=folder) as scratch:
            (Path(scratch) / "query").write_bytes(query)
            r = subprocess.run(["openssl", "ts", "-reply", "-config", str(config), "-queryfile",
                                f"{scratch}/query", "-signer", cert, "-inkey", key, "-chain", chain,
                                "-out", f"{scratch}/reply"], capture_output=True)
            reply = (Path(scratch) / "reply").read_bytes() if r.returncode == 0 else b""
        if not reply:
            self.send_error(400, "no time-stamp for this query")
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
server.shutdown()
