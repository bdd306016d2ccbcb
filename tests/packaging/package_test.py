#!/usr/bin/env python3
"""package_test.py SOURCE_DIR WORK

scripts/package as a publisher runs it, with every option, on stand-in
tool zips: new-key makes the key pair (the private half 0600, never
overwritten); packaging refuses to start without the key, with a key or
signing secret among the sources, or with a PFX whose password is wrong or
whose certificate is not for code signing (then nothing reaches dist).

Two packagings follow, as two releases. The first builds the Linux, Windows
and both Mac programs (--mac, a universal adb), signs the Windows one with
a code-signing certificate made here (--authenticode with its password
file) and has it time-stamped by a loopback RFC 3161 server
(--timestamp); a test CA left in the Linux tree's cache must not reach its
program. The second gives other zips at the same paths (--mac-arm,
--mac-intel), a PFX without password and no time-stamp, and finds the
last release recorded ahead of the clock. Each program carries exactly the
adb of the zip it was given and the publisher's key; its .md5 and its
statement (host, release, size, SHA-256) are those of the file in dist,
the signed one for Windows, which osslsigncode verifies with the test CA;
the statements verify with openssl against the key inside the program,
one signed with another key does not; release numbers grow. No secret is
in a file of the build trees or of dist.

The build trees stay in WORK/trees (configured anew each time, objects
reused where make finds them current), so that later runs are quick: under
a minute on 2 cores. The first builds four Release trees: under 3 minutes
on 2 cores, and about 3 more for each Mac while Zig builds its libc++ for
that target into build/tools/zig-cache. Without Zig (scripts/setup-zig)
the Mac programs are left out.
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
import zipfile
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the sources
from embedded_archive import embedded_adb  # noqa: E402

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


def openssl(*args):
    subprocess.run(["openssl", *map(str, args)], check=True, capture_output=True)


def certificates(folder):
    """A CA and, issued by it, a code-signing certificate, a TLS server one
    and a time-stamping one, each with its key; the first two as PFX files,
    with the password in a file and without one."""
    folder.mkdir()
    (folder / "x509.cnf").write_text("""[req]
distinguished_name = dn
[dn]
[ca]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[codesign]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
[server]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
[timestamp]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
""")
    cnf = folder / "x509.cnf"
    openssl("req", "-x509", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", folder / "ca.key",
            "-out", folder / "ca.pem", "-subj", "/CN=Package Test CA", "-days", "7", "-config", cnf,
            "-extensions", "ca")
    for kind in ("codesign", "server", "timestamp"):
        openssl("req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", folder / f"{kind}.key",
                "-out", folder / f"{kind}.csr", "-subj", f"/CN=Package Test {kind}", "-config", cnf)
        openssl("x509", "-req", "-in", folder / f"{kind}.csr", "-CA", folder / "ca.pem", "-CAkey",
                folder / "ca.key", "-set_serial", str(len(kind)), "-days", "7", "-out",
                folder / f"{kind}.pem", "-extfile", cnf, "-extensions", kind)
    (folder / "password").write_text(PASSWORD + "\n")
    for kind, password in (("codesign", "file:"), ("server", "file:"), ("codesign-open", "pass:")):
        base = kind.split("-")[0]
        openssl("pkcs12", "-export", "-in", folder / f"{base}.pem", "-inkey", folder / f"{base}.key",
                "-certfile", folder / "ca.pem", "-out", folder / f"{kind}.pfx", "-passout",
                password + (str(folder / "password") if password == "file:" else ""))
    (folder / "wrong-password").write_text("not " + PASSWORD + "\n")


def zig_adb(out, cpu, n):
    program = out.with_suffix(".c")
    program.write_text(f"int main(void) {{ return {n}; }}\n")
    subprocess.run([str(source / "cmake/toolchains/zig/zig"), "cc", "-target",
                    f"{cpu}-macos.11.0", "-o", str(out), str(program)], check=True)
    return out


def mac_zip(path, adbs):
    """A platform-tools zip for macOS whose adb is ADBS, universal if more."""
    adb = adbs[0]
    if len(adbs) > 1:
        adb = path.with_suffix(".universal")
        subprocess.run(["llvm-lipo-14", "-create", *map(str, adbs), "-output", str(adb)], check=True)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.write(adb, "platform-tools/adb")


def windows_zip(path, n):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name in ("adb.exe", "AdbWinApi.dll", "AdbWinUsbApi.dll", "libwinpthread-1.dll"):
            z.writestr(f"platform-tools/{name}", f"MZ stand-in {name}, release {n}\n".encode() * 40)


def zip_adb(path):
    with zipfile.ZipFile(path) as z:
        return z.read(next(n for n in z.namelist() if n.rsplit("/", 1)[-1] in ("adb", "adb.exe")))


def authenticode_ok(exe, timestamped):
    r = run("osslsigncode", "verify", "-CAfile", certs / "ca.pem", "-TSA-CAfile", certs / "ca.pem",
            "-in", exe)
    ok = r.returncode == 0 and "\nSignature verification: ok" in r.stdout
    stamped = "Timestamp Server Signature verification: ok" in r.stdout
    return ok and stamped == timestamped


def seed_test_settings(tree):
    """The tree's cache as a test configure of it leaves it: a test CA and
    shortened waits."""
    tree.mkdir(parents=True, exist_ok=True)
    cache = tree / "CMakeCache.txt"
    lines = cache.read_text().splitlines() if cache.exists() else []
    lines = [l for l in lines if not l.startswith(("VMX_TEST_CA_FILE:", "VMX_TIME_DIVISOR:"))]
    lines += [f"VMX_TEST_CA_FILE:FILEPATH={certs / 'ca.pem'}", "VMX_TIME_DIVISOR:STRING=100"]
    cache.write_text("\n".join(lines) + "\n")


PASSWORD = "correct horse battery staple 7"
HOST = "updates.example.com"
PROGRAMS = {  # dist name: (host label, zip key)
    "vmx-uninstaller-linux": ("Linux x64", None),
    "vmx-uninstaller-win.exe": ("Windows x64", "win"),
    "vmx-uninstaller-mac": ("MacOS ARM", "mac"),
    "vmx-uninstaller-mac-intel": ("MacOS x86", "mac-intel"),
}
macs = (source / "build/tools/zig-0.11.0/zig").exists()
if not macs:
    print("zig is not installed: the Mac programs are left out")

shutil.rmtree(work / "dist", ignore_errors=True)
work.mkdir(parents=True, exist_ok=True)
# The keys lie outside the sources and the build trees, as a publisher's do.
outside = Path(tempfile.mkdtemp(prefix="vmx-package-test-"))
atexit.register(shutil.rmtree, outside, True)
keys = outside / "keys"
certs = outside / "certs"
tools = outside / "tools"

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

certificates(certs)
tools.mkdir()
windows_zip(tools / "win.zip", 1)
if macs:
    arm = [zig_adb(tools / f"adb-arm64-{n}", "aarch64", n) for n in (1, 2)]
    intel = [zig_adb(tools / f"adb-x86_64-{n}", "x86_64", n) for n in (1, 2)]
    mac_zip(tools / "mac.zip", [arm[0], intel[0]])
zips = {"win": tools / "win.zip", "mac": tools / "mac.zip", "mac-intel": tools / "mac.zip"}


def packaging(*options, dist):
    return run("sh", package, HOST, "--key", private, "--dist", dist, "--build",
               work / "trees", *options)



# Signing that cannot work stops before anything is built or placed: a
# wrong password, a certificate for TLS servers, a password file kept
# among the sources.
refused = work / "refused-dist"
inside = work / "password"
shutil.copy(certs / "password", inside)
for pfx, password, words in [
    ("codesign.pfx", certs / "wrong-password", "does not open with the password"),
    ("server.pfx", certs / "password", "not one for code signing"),
    ("codesign.pfx", inside, "keep it outside"),
]:
    shutil.rmtree(refused, ignore_errors=True)
    r = packaging(tools / "win.zip", "--authenticode", certs / pfx, "--authenticode-password-file",
                password, dist=refused)
    check(r.returncode != 0 and words in r.stderr, f"{pfx} with {password.name}: {r.stderr[-500:]}")
    check(not refused.exists() or not any(refused.iterdir()), f"{pfx}: nothing in dist")
inside.unlink()

# A test configure of the Linux tree left its settings in the cache.
seed_test_settings(work / "trees/package")

timestamps = subprocess.Popen([sys.executable, str(source / "tests/packaging/timestamp_server.py"),
                               certs / "timestamp.pem", certs / "timestamp.key", certs / "ca.pem",
                               certs], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
port = timestamps.stdout.readline().strip()
dist = work / "dist"
mac_options = ["--mac", tools / "mac.zip"] if macs else []
started = int(time.time())
r = packaging(tools / "win.zip", *mac_options, "--authenticode", certs / "codesign.pfx",
            "--authenticode-password-file", certs / "password", "--timestamp",
            f"http://127.0.0.1:{port}/", dist=dist)
finished = int(time.time())
timestamps.stdin.close()
timestamps.wait(timeout=30)
check(r.returncode == 0, f"scripts/package: {r.stdout[-3000:]}{r.stderr[-3000:]}")
first_output = r.stdout + r.stderr


def published(expected_release, timestamped):
    """Checks every program in dist; gives the release it was packaged as."""
    names = [n for n in PROGRAMS if macs or not n.startswith("vmx-uninstaller-mac")]
    check(sorted(p.name for p in dist.iterdir() if not p.name.endswith(".last-release")) ==
          sorted(n + suffix for n in names for suffix in ("", ".sig", ".md5")),
          f"dist holds the programs with their files: {sorted(p.name for p in dist.iterdir())}")
    releases = set()
    for name in names:
        label, zip_key = PROGRAMS[name]
        program = dist / name
        if not program.exists():
            check(False, f"{name} published")
            continue
        data = program.read_bytes()
        statement = (dist / f"{name}.sig").read_bytes()
        check((dist / f"{name}.md5").read_text().strip() == hashlib.md5(data).hexdigest(),
              f"{name}: the .md5 of the file in dist")
        m = re.fullmatch(rb"vmx release statement 1\nhost: " + label.encode() +
                         rb"\nrelease: (\d+)\nsize: (\d+)\nsha256: ([0-9a-f]{64})\n"
                         rb"signature: [0-9a-f]{128}\n", statement)
        check(m is not None, f"{name}: the statement's form: {statement!r}")
        if m:
            releases.add(int(m.group(1)))
            check(int(m.group(2)) == len(data), f"{name}: size of the file in dist")
            check(m.group(3).decode() == hashlib.sha256(data).hexdigest(),
                  f"{name}: sha256 of the file in dist")
        # The key the program carries is the publisher's: found once in it.
        point = point_of(public)
        check(data.count(point) == 1, f"{name}: the public key inside the program")
        check(data.count(point_of(other / "update-key.pub.pem")) == 0, f"{name}: no other key")
        at = data.find(point)
        if at >= 0:
            check(verifies(statement, data[at:at + 65]), f"{name}: the .sig verifies with its key")
        if zip_key:
            try:
                check(embedded_adb(program) == zip_adb(zips[zip_key]),
                      f"{name}: carries the adb of {zips[zip_key].name} as given now")
            except ValueError as e:
                check(False, f"{name}: {e}")
    check(authenticode_ok(dist / "vmx-uninstaller-win.exe", timestamped),
          f"vmx-uninstaller-win.exe: signed{' and time-stamped' if timestamped else ''}, "
          "verified with the test CA")
    check(len(releases) == 1, f"one release for every program: {releases}")
    release = releases.pop() if releases else 0
    check(expected_release(release), f"release {release}")
    record = list(dist.glob("update-key-*.last-release"))
    check(len(record) == 1 and record[0].read_text() == f"{release}\n", "the release recorded")
    return release, record[0] if record else None


first, record = published(lambda n: started <= n <= finished, timestamped=True)
# Nothing of the test settings left in the cache reached the Linux program.
linux = (dist / "vmx-uninstaller-linux").read_bytes() if (dist / "vmx-uninstaller-linux").exists() \
    else b""
check(str(certs / "ca.pem").encode() not in linux, "no test CA in the Linux program")
cache = (work / "trees/package/CMakeCache.txt").read_text()
check("VMX_TEST_CA_FILE:FILEPATH=\n" in cache and "VMX_TIME_DIVISOR:STRING=1\n" in cache,
      "the Linux tree configured without the test settings")

# The publisher's own check of a statement is no formality: one signed with
# another key fails against the program's key.
copy = work / "copy"
copy.write_bytes(linux or b"x")
run("sh", package, "sign", other / "update-key.pem", "Linux x64", "1", copy)
check(not verifies((work / "copy.sig").read_bytes(), point_of(public)), "another key's .sig refused")

# The next release: other zips at the same paths, a PFX without password
# and no time-stamp; the last release was recorded ahead of the clock.
windows_zip(tools / "win.zip", 2)
mac_options = []
if macs:
    mac_zip(tools / "mac.zip", [arm[1]])
    mac_zip(tools / "mac-intel.zip", [intel[1]])
    zips["mac-intel"] = tools / "mac-intel.zip"
    mac_options = ["--mac-arm", tools / "mac.zip", "--mac-intel", tools / "mac-intel.zip"]
ahead = int(time.time()) + 86400 * 400
if record:
    record.write_text(f"{ahead}\n")
r = packaging(tools / "win.zip", *mac_options, "--authenticode", certs / "codesign-open.pfx",
            dist=dist)
check(r.returncode == 0, f"scripts/package, second: {r.stdout[-3000:]}{r.stderr[-3000:]}")
check("THE CLOCK IS BEHIND" in r.stderr and f"This release is {ahead + 1}" in r.stderr,
      "the clock behind the last release said loudly")
check("WITHOUT a time-stamp" in r.stderr, "a signature without time-stamp said")
published(lambda n: n == ahead + 1, timestamped=False)

# No secret is in a file the packagings made.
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
            check(scalar not in content and pem_line not in content, f"private key in {path}")
            check(PASSWORD.encode() not in content, f"the PFX's password in {path}")

shutil.rmtree(dist, ignore_errors=True)
shutil.rmtree(refused, ignore_errors=True)
for leftover in ("copy", "copy.sig", "key.der", "sig.der", "signed"):
    (work / leftover).unlink(missing_ok=True)
print("package test:", "FAILED" if failures else "ok")
sys.exit(1 if failures else 0)
