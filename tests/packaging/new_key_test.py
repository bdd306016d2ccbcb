#!/usr/bin/env python3
"""new_key_test.py SOURCE_DIR

scripts/package new-key where another account could reach the key: a
folder of another user, or one that others may write, is refused before a
key exists; a file someone left under the name of a key or of a temporary
file is never opened, so it never gets the key. A folder of the caller's own
(also a new one) gets the pair, the private half 0600. The other account is
a throwaway uid that owns nothing but what the test gives it, in a folder
the test makes. Needs root (skipped otherwise).
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

source = Path(sys.argv[1])
package = source / "scripts/package"
OTHER = 47311  # a uid no account here has
if os.geteuid() != 0:
    print("not root: test skipped")
    sys.exit(0)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED", what)


def new_key(folder, uid=None):
    command = ["sh", str(package), "new-key", str(folder)]
    if uid is not None:
        command = ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups"] + command
    return subprocess.run(command, capture_output=True, text=True, cwd="/")


def planted(folder, mode, owner):
    """FOLDER owned by OWNER with MODE, holding files left as another user
    would leave them for the key to be written into."""
    folder.mkdir()
    traps = [folder / "update-key.pem.new", folder / "update-key.pub.pem.new"]
    for trap in traps:
        trap.write_bytes(b"")
        os.chown(trap, OTHER, OTHER)
        trap.chmod(0o666)
    os.chown(folder, owner, owner)
    folder.chmod(mode)
    return traps


def untouched(traps):
    return all(t.is_file() and t.stat().st_size == 0 for t in traps)


root = Path(tempfile.mkdtemp(prefix="vmx-new-key-test-"))
try:
    root.chmod(0o755)
    # Refused folders: another user's, even open to all; the caller's own
    # when others may write in it. No key appears and no trap is written.
    for name, mode, owner, words in [
        ("theirs", 0o777, OTHER, "belongs to another user"),
        ("theirs-private", 0o700, OTHER, "belongs to another user"),
        ("open", 0o777, 0, "others may write"),
        ("group-writable", 0o770, 0, "others may write"),
    ]:
        folder = root / name
        traps = planted(folder, mode, owner)
        r = new_key(folder)
        check(r.returncode != 0 and words in r.stderr, f"{name}: refused ({r.stderr.strip()})")
        check(not (folder / "update-key.pem").exists(), f"{name}: no private key made")
        check(untouched(traps), f"{name}: a planted file got the key")
        check(sorted(p.name for p in folder.iterdir()) == sorted(t.name for t in traps),
              f"{name}: nothing else left in the folder")

    # The caller's own folder holding leftovers under the temporary names:
    # the key is made in files of its own, the leftovers stay as they were.
    own = root / "own"
    traps = planted(own, 0o755, 0)
    r = new_key(own)
    check(r.returncode == 0, f"own folder: {r.stderr}")
    key = own / "update-key.pem"
    if key.exists():
        check((key.stat().st_mode & 0o777) == 0o600, "own folder: private key 0600")
        check(untouched(traps) and not any(os.path.samefile(t, key) for t in traps),
              "own folder: a leftover file got the key")
        check(b"PRIVATE KEY" in key.read_bytes(), "own folder: a private key")
    check(sorted(p.name for p in own.iterdir()) ==
          sorted([t.name for t in traps] + ["update-key.pem", "update-key.pub.pem"]),
          "own folder: no temporary file left")

    # The other account in a folder of its own, which new-key makes.
    home = root / "home"
    home.mkdir(mode=0o755)
    os.chown(home, OTHER, OTHER)
    r = new_key(home / "keys", uid=OTHER)
    check(r.returncode == 0, f"second user: {r.stderr}")
    key = home / "keys/update-key.pem"
    if key.exists():
        st = key.stat()
        check(st.st_uid == OTHER and (st.st_mode & 0o777) == 0o600, "second user: its key, 0600")
        check(((home / "keys").stat().st_mode & 0o077) == 0, "second user: new folder private")
    # ...which the first is refused, though root could write there.
    (home / "keys/update-key.pem").unlink(missing_ok=True)
    (home / "keys/update-key.pub.pem").unlink(missing_ok=True)
    r = new_key(home / "keys")
    check(r.returncode != 0 and "belongs to another user" in r.stderr,
          "another user's private folder refused")
    check(not (home / "keys/update-key.pem").exists(), "no key in another user's folder")
    # A symbolic link in place of the key is never followed.
    mine = root / "mine"
    mine.mkdir(mode=0o700)
    (mine / "update-key.pem").symlink_to(root / "elsewhere")
    r = new_key(mine)
    check(r.returncode != 0 and not (root / "elsewhere").exists(), "a link as the key refused")
finally:
    shutil.rmtree(root, ignore_errors=True)

print("new-key test:", "FAILED" if failures else "ok")
sys.exit(1 if failures else 0)
