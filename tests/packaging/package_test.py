#!/usr/bin/env python3
"""package_test.py SOURCE_DIR WORK

scripts/package as a publisher runs it: new-key makes the key pair (the
private half 0600, never overwritten); packaging refuses to start without
the key; with it, the Linux program is built (its build tree kept in
WORK/trees, so that later runs are quick) and published with its .md5 and
its .sig. The statement names the program's host, its size and SHA-256 and
the packaging time as release, and verifies with openssl against the key
found inside the program itself, while one signed with another key does
not. The private key is in no file of the build tree or of dist.
"""
import atexit
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

source, work = Path(sys.argv[1]), Path(sys.argv[2])
package = source / "scripts/package"
SPKI_PREFIX = bytes.fromhex("3059301306072a8648ce3d020106082a8648ce3d030107034200")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED", what)


def run(*args, **kw):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, **kw)


def point_of(pub_pem):
    der = subprocess.run(["openssl", "pkey", "-pubin", "-in", str(pub_pem), "-outform", "DER"],
                         capture_output=True, check=True).stdout
    assert der.startswith(SPKI_PREFIX) and len(der) == len(SPKI_PREFIX) + 65
    return der[len(SPKI_PREFIX):]


def der_integer(b):
    b = b.lstrip(b"\0") or b"\0"
    if b[0] & 0x80:
        b = b"\0" + b
    return bytes([2, len(b)]) + b


def verifies(statement, point):
    """The statement's signature checked by openssl with the key `point`."""
    signed, _, sig_line = statement.rpartition(b"signature: ")
    rs = bytes.fromhex(sig_line.decode().strip())
    body = der_integer(rs[:32]) + der_integer(rs[32:])
    (work / "key.der").write_bytes(SPKI_PREFIX + point)
    (work / "sig.der").write_bytes(bytes([0x30, len(body)]) + body)
    (work / "signed").write_bytes(signed)
    r = run("openssl", "dgst", "-sha256", "-keyform", "DER", "-verify", work / "key.der",
            "-signature", work / "sig.der", work / "signed")
    return r.returncode == 0 and "Verified OK" in r.stdout


shutil.rmtree(work / "dist", ignore_errors=True)
work.mkdir(parents=True, exist_ok=True)
# The keys lie outside the sources and the build trees, as a publisher's do.
outside = Path(tempfile.mkdtemp(prefix="vmx-package-test-"))
atexit.register(shutil.rmtree, outside, True)
keys = outside / "keys"

# The key pair.
r = run("sh", package, "new-key", keys)
check(r.returncode == 0, f"new-key: {r.stderr}")
private, public = keys / "update-key.pem", keys / "update-key.pub.pem"
check(private.exists() and (private.stat().st_mode & 0o777) == 0o600, "private key mode 0600")
check("offline" in r.stdout and str(private) in r.stdout, "new-key says where to keep the key")
before = private.read_bytes()
r = run("sh", package, "new-key", keys)
check(r.returncode != 0 and private.read_bytes() == before, "new-key never replaces a key")
other = outside / "other-keys"
run("sh", package, "new-key", other)

# No program without the key, nor with one kept among the sources.
r = run("sh", package, "updates.example.com", "--dist", work / "dist", "--build", work / "trees")
check(r.returncode == 2 and "--key" in r.stderr, "packaging without --key refused")
inside = work / "update-key.pem"
shutil.copy(private, inside)
r = run("sh", package, "updates.example.com", "--key", inside, "--dist", work / "dist", "--build",
        work / "trees")
inside.unlink()
check(r.returncode != 0 and "keep it outside" in r.stderr, "a key in the source tree refused")
check(not (work / "dist" / "vmx-uninstaller-linux").exists(), "nothing built without the key")

started = int(time.time())
r = run("sh", package, "updates.example.com", "--key", private, "--dist", work / "dist",
        "--build", work / "trees")
finished = int(time.time())
check(r.returncode == 0, f"scripts/package: {r.stdout[-2000:]}{r.stderr[-2000:]}")

dist = work / "dist"
program = dist / "vmx-uninstaller-linux"
if program.exists():
    data = program.read_bytes()
    statement = (dist / "vmx-uninstaller-linux.sig").read_bytes()
    check((dist / "vmx-uninstaller-linux.md5").read_text().strip() == hashlib.md5(data).hexdigest(),
          "the .md5 beside the program")
    m = re.fullmatch(rb"vmx release statement 1\nhost: Linux x64\nrelease: (\d+)\nsize: (\d+)\n"
                     rb"sha256: ([0-9a-f]{64})\nsignature: [0-9a-f]{128}\n", statement)
    check(m is not None, f"the statement's form: {statement!r}")
    if m:
        check(started <= int(m.group(1)) <= finished, "release: the packaging time")
        check(int(m.group(2)) == len(data), "size: the program's")
        check(m.group(3).decode() == hashlib.sha256(data).hexdigest(), "sha256: the program's")
    # The key the program carries is the publisher's: found once in it.
    point = point_of(public)
    check(data.count(point) == 1, "the public key inside the program")
    check(data.count(point_of(other / "update-key.pub.pem")) == 0, "no other key inside")
    at = data.find(point)
    if at >= 0:
        check(verifies(statement, data[at:at + 65]), "the .sig verifies with the program's key")
    # The publisher's own check of a statement is no formality: one signed
    # with another key fails against the program's key.
    copy = work / "copy"
    copy.write_bytes(data)
    run("sh", package, "sign", other / "update-key.pem", "Linux x64", "1", copy)
    check(not verifies((work / "copy.sig").read_bytes(), point), "another key's .sig refused")

    # The private key's scalar is in no file the packaging made.
    text = run("openssl", "pkey", "-in", private, "-text", "-noout").stdout
    hexed = re.search(r"priv:\s*\n((?:\s+[0-9a-f:]+\n)+)", text).group(1)
    scalar = bytes.fromhex(re.sub(r"[\s:]", "", hexed))[-32:]
    pem_line = private.read_text().splitlines()[1].encode()
    for folder in (work / "trees", dist):
        for root, _, files in os.walk(folder):
            for name in files:
                path = Path(root) / name
                if path.is_symlink() or not path.is_file():
                    continue
                content = path.read_bytes()
                check(scalar not in content and pem_line not in content,
                      f"private key in {path}")

shutil.rmtree(dist, ignore_errors=True)
for leftover in ("copy", "copy.sig", "key.der", "sig.der", "signed"):
    (work / leftover).unlink(missing_ok=True)
print("package test:", "FAILED" if failures else "ok")
sys.exit(1 if failures else 0)
