#!/usr/bin/env python3
"""Reads a built macOS program as a file, since nothing here can run it.

  macos_program_check.py FILE --cpu arm64|x86_64 --label LABEL --installer NAME

Checks, through llvm-objdump and llvm-nm (LLVM 14 from Debian) and the
file's bytes: a 64-bit Mach-O executable for CPU; LC_BUILD_VERSION for
macOS with a minimum of 11.0 or lower; libraries only from /usr/lib, and
only libSystem, libcurl and libz; a code signature (required on arm64, where
unsigned code is killed); the embedded tool archive's adb has a slice for
CPU; LABEL and NAME are in the file as texts. Prints one line per property
and ends with status 1 when any fails.
"""
import argparse
import io
import re
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

OBJDUMP = "llvm-objdump-14"
NM = "llvm-nm-14"
LIPO = "llvm-lipo-14"
ALLOWED_LIBRARIES = {
    "/usr/lib/libSystem.B.dylib",
    "/usr/lib/libcurl.4.dylib",
    "/usr/lib/libz.1.dylib",
}
OBJDUMP_CPU = {"arm64": "ARM64", "x86_64": "X86_64"}


def run(*args):
    r = subprocess.run(args, capture_output=True, text=True)
    if r.returncode != 0:
        raise ValueError(f"{args[0]} failed: {r.stderr.strip()}")
    return r.stdout


def load_commands(headers):
    """The load commands of `--private-headers` as lists of (key, value)."""
    commands = []
    for block in re.split(r"^Load command \d+$", headers, flags=re.M)[1:]:
        fields = []
        for line in block.splitlines():
            parts = line.split(None, 1)
            if len(parts) == 2:
                fields.append((parts[0], parts[1].strip()))
        commands.append(fields)
    return commands


def field(cmd, key):
    return next((v for k, v in cmd if k == key), None)


def version_tuple(text):
    return tuple(int(p) for p in text.split("."))


def check_header(headers, cpu):
    m = re.search(r"^Mach header\n.*\n(.*)$", headers, flags=re.M)
    if not m:
        return "no Mach-O header"
    words = m.group(1).split()
    if words[0] != "MH_MAGIC_64":
        return f"not a 64-bit Mach-O file ({words[0]})"
    if words[1] != OBJDUMP_CPU[cpu]:
        return f"built for {words[1]}, not {OBJDUMP_CPU[cpu]}"
    if words[4] != "EXECUTE":
        return f"a {words[4]} file, not an executable"
    return None


def check_build_version(commands):
    versions = [c for c in commands if field(c, "cmd") == "LC_BUILD_VERSION"]
    if len(versions) != 1:
        return f"{len(versions)} LC_BUILD_VERSION commands"
    platform, minos = field(versions[0], "platform"), field(versions[0], "minos")
    if platform != "macos":
        return f"platform {platform}"
    if version_tuple(minos) > (11, 0):
        return f"minimum macOS {minos}, above 11.0"
    return None


def check_libraries(path):
    listing = run(OBJDUMP, "--macho", "--dylibs-used", str(path)).splitlines()[1:]
    used = [line.split(" (")[0].strip() for line in listing if line.strip()]
    if "/usr/lib/libSystem.B.dylib" not in used:
        return f"libSystem not linked ({used})"
    strange = [u for u in used if u not in ALLOWED_LIBRARIES]
    if strange:
        return "links " + ", ".join(strange)
    return None


def check_signature(commands, cpu):
    signed = any(field(c, "cmd") == "LC_CODE_SIGNATURE" for c in commands)
    if cpu == "arm64" and not signed:
        return "no code signature (LC_CODE_SIGNATURE)"
    return None


def file_offset(commands, address):
    for c in commands:
        if field(c, "cmd") != "LC_SEGMENT_64":
            continue
        vmaddr, vmsize = int(field(c, "vmaddr"), 16), int(field(c, "vmsize"), 16)
        fileoff, filesize = int(field(c, "fileoff")), int(field(c, "filesize"))
        if vmaddr <= address < vmaddr + min(vmsize, filesize):
            return fileoff + address - vmaddr
    raise ValueError(f"address {address:#x} is in no segment's file contents")


def check_tool_archive(path, data, commands, cpu):
    symbols = {}
    for line in run(NM, "--defined-only", str(path)).splitlines():
        parts = line.split()
        if len(parts) == 3:
            symbols[parts[2]] = int(parts[0], 16)
    if "_vmx_tool_bundle" not in symbols or "_vmx_tool_bundle_size" not in symbols:
        return "no tool archive (_vmx_tool_bundle)"
    start = file_offset(commands, symbols["_vmx_tool_bundle"])
    at = file_offset(commands, symbols["_vmx_tool_bundle_size"])
    size = int.from_bytes(data[at:at + 8], "little")
    try:
        archive = zipfile.ZipFile(io.BytesIO(data[start:start + size]))
        adb = archive.read("adb")
    except (zipfile.BadZipFile, KeyError) as e:
        return f"the tool archive holds no adb ({e})"
    with tempfile.TemporaryDirectory() as tmp:
        copy = Path(tmp) / "adb"
        copy.write_bytes(adb)
        r = subprocess.run([LIPO, "-archs", str(copy)], capture_output=True, text=True)
    archs = r.stdout.split() if r.returncode == 0 else []
    if cpu not in archs:
        return f"the archive's adb has no slice for {cpu} ({' '.join(archs) or 'no Mach-O file'})"
    return None


def check_texts(data, texts):
    missing = [t for t in texts if t.encode() + b"\0" not in data]
    return ("missing " + ", ".join(f'"{t}"' for t in missing)) if missing else None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("file", type=Path)
    p.add_argument("--cpu", choices=sorted(OBJDUMP_CPU), required=True)
    p.add_argument("--label", required=True)
    p.add_argument("--installer", required=True)
    a = p.parse_args()

    try:
        data = a.file.read_bytes()
    except OSError as e:
        print(f"FAILED file: {e}")
        return 1
    try:
        headers = run(OBJDUMP, "--macho", "--private-headers", str(a.file))
    except ValueError as e:
        headers = str(e)
    if "\nMach header\n" not in "\n" + headers:
        print(f"FAILED Mach-O: not a Mach-O file ({headers.strip()[:200]})")
        print(f"{a.file}: FAILED ({a.cpu})")
        return 1
    commands = load_commands(headers)
    checks = [
        ("Mach-O executable", lambda: check_header(headers, a.cpu)),
        ("minimum macOS", lambda: check_build_version(commands)),
        ("libraries", lambda: check_libraries(a.file)),
        ("code signature", lambda: check_signature(commands, a.cpu)),
        ("tool archive", lambda: check_tool_archive(a.file, data, commands, a.cpu)),
        ("host texts", lambda: check_texts(data, [a.label, a.installer])),
    ]
    failed = 0
    for name, check in checks:
        try:
            problem = check()
        except ValueError as e:
            problem = str(e)
        print(f"{'FAILED' if problem else 'ok'} {name}" + (f": {problem}" if problem else ""))
        failed += bool(problem)
    print(f"{a.file}: {'FAILED' if failed else 'ok'} ({a.cpu})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
