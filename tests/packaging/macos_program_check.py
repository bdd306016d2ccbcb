#!/usr/bin/env python3
"""Reads a built macOS program as a file, since nothing here can run it.

  macos_program_check.py FILE --cpu arm64|x86_64 --label LABEL --installer NAME

Checks, through llvm-objdump and llvm-nm (LLVM 14 from Debian) and the
file's bytes: a 64-bit Mach-O executable for CPU; LC_BUILD_VERSION for
macOS with a minimum of 11.0 or lower; an LC_UUID (dyld refuses a program
without one); libraries only from the system, and only libSystem, libcurl,
libz and the Security and CoreFoundation frameworks (the signature check of
updates); every symbol bound to one of them exported there on macOS 11 (Zig's
libSystem.11.tbd and our stubs in cmake/macos); a code signature (required
on arm64, where unsigned code is killed) whose every page hash matches the
file; the embedded tool archive's adb has a slice for CPU that needs no
newer macOS than the program; LABEL and NAME are in the file as texts.
Prints one line per property and ends with status 1 when any fails.
"""
import argparse
import hashlib
import io
import re
import struct
import subprocess
import sys
import zipfile
from pathlib import Path

OBJDUMP = "llvm-objdump-14"
NM = "llvm-nm-14"
ALLOWED_LIBRARIES = {
    "/usr/lib/libSystem.B.dylib",
    "/usr/lib/libcurl.4.dylib",
    "/usr/lib/libz.1.dylib",
    "/System/Library/Frameworks/Security.framework/Versions/A/Security",
    "/System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation",
}
OBJDUMP_CPU = {"arm64": "ARM64", "x86_64": "X86_64"}
SOURCE = Path(__file__).resolve().parents[2]
# The oldest macOS the programs claim, as the linker saw it.
LIBSYSTEM_STUB = SOURCE / "build/tools/zig-0.11.0/lib/libc/darwin/libSystem.11.tbd"
OUR_STUBS = SOURCE / "cmake/macos"
# cputype and the plain cpusubtype (Mach-O's machine.h) of each CPU.
MACHINE = {"arm64": (0x0100000C, 0), "x86_64": (0x01000007, 3)}

LC_REQ_DYLD = 0x80000000
LC_LOAD_DYLIB = 0xC
LC_UUID = 0x1B
LC_CODE_SIGNATURE = 0x1D
LC_DYLD_INFO = 0x22
LC_VERSION_MIN_MACOSX = 0x24
LC_BUILD_VERSION = 0x32
LC_DYLD_CHAINED_FIXUPS = 0x34 | LC_REQ_DYLD
# Every command whose library takes the next two-level namespace ordinal.
DYLIB_COMMANDS = {LC_LOAD_DYLIB, 0x18 | LC_REQ_DYLD, 0x1F | LC_REQ_DYLD, 0x20, 0x23 | LC_REQ_DYLD}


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


def version_text(version):
    return ".".join(map(str, version[:2] if version[2] == 0 else version))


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


def macho_commands(data, base=0):
    """(cmd, bytes) of each load command of the thin 64-bit Mach-O at BASE."""
    magic, ncmds, sizeofcmds = struct.unpack_from("<I12xII", data, base)
    if magic != 0xFEEDFACF:
        raise ValueError("not a thin 64-bit Mach-O file")
    at, end = base + 32, base + 32 + sizeofcmds
    commands = []
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", data, at)
        if size < 8 or at + size > end:
            raise ValueError(f"load command {len(commands)} runs past the load commands")
        commands.append((cmd, data[at:at + size]))
        at += size
    return commands


def only_command(commands, kind, name):
    found = [c for cmd, c in commands if cmd == kind]
    if len(found) > 1:
        raise ValueError(f"{len(found)} {name} commands")
    return found[0] if found else None


def check_uuid(data):
    if only_command(macho_commands(data), LC_UUID, "LC_UUID") is None:
        return "no LC_UUID (dyld refuses the program)"
    return None


# The embedded signature as Apple's cs_blobs.h lays it out, big-endian: a
# SuperBlob (magic, length, count, then count pairs of slot type and offset)
# whose slot 0 (and 0x1000 onwards, alternates) holds a CodeDirectory. Its
# code slots, from hashOffset on, hash the file in pages of 2^pageSize bytes
# up to codeLimit, where the signature starts. The kernel checks each page
# as it is mapped, so one changed byte kills the program on Apple silicon.
SUPERBLOB_MAGIC = 0xFADE0CC0
CODEDIRECTORY_MAGIC = 0xFADE0C02
CODEDIRECTORY_SLOTS = [0] + list(range(0x1000, 0x1005))
HASH_TYPES = {1: ("sha1", 20), 2: ("sha256", 32), 3: ("sha256", 20), 4: ("sha384", 48)}


def code_directory_problem(data, signed_size, directory):
    (magic, length, _version, _flags, hash_offset, _ident, _special, n_code, code_limit,
     hash_size, hash_type, _platform, page_shift) = struct.unpack_from(">9I4B", directory)
    if magic != CODEDIRECTORY_MAGIC:
        return f"a CodeDirectory with magic {magic:#x}"
    if hash_type not in HASH_TYPES or HASH_TYPES[hash_type][1] != hash_size:
        return f"hash type {hash_type} of {hash_size} bytes"
    algorithm = HASH_TYPES[hash_type][0]
    if code_limit != signed_size:
        return f"code limit {code_limit}, the signature starts at {signed_size}"
    page = 1 << page_shift if page_shift else code_limit
    if n_code != -(-code_limit // page):
        return f"{n_code} code slots for {code_limit} bytes in pages of {page}"
    if hash_offset + n_code * hash_size > length:
        return "hash slots outside the CodeDirectory"

    def slot(index):
        at = hash_offset + index * hash_size
        return directory[at:at + hash_size]

    def digest(content):
        return hashlib.new(algorithm, content).digest()[:hash_size]

    wrong = [i for i in range(n_code)
             if digest(data[i * page:min((i + 1) * page, code_limit)]) != slot(i)]
    if wrong:
        return (f"{len(wrong)} page(s) changed since signing, the first at file offset "
                f"{wrong[0] * page:#x}")
    return None


def signature_problem(data, command):
    offset, size = struct.unpack_from("<II", command, 8)
    if offset + size > len(data):
        return "the signature runs past the end of the file"
    blob = data[offset:offset + size]
    magic, length, count = struct.unpack_from(">III", blob)
    if magic != SUPERBLOB_MAGIC or length > size:
        return f"no embedded signature (magic {magic:#x}, {length} bytes in {size})"
    blobs = {}
    for i in range(count):
        kind, at = struct.unpack_from(">II", blob, 12 + 8 * i)
        blob_length = struct.unpack_from(">I", blob, at + 4)[0]
        if at + blob_length > length:
            return f"the blob in slot {kind:#x} runs past the signature"
        blobs[kind] = blob[at:at + blob_length]
    if 0 not in blobs:
        return "no CodeDirectory"
    for kind in CODEDIRECTORY_SLOTS:
        if kind in blobs:
            problem = code_directory_problem(data, offset, blobs[kind])
            if problem:
                return f"CodeDirectory in slot {kind:#x}: {problem}"
    return None


def check_signature(data, cpu):
    command = only_command(macho_commands(data), LC_CODE_SIGNATURE, "LC_CODE_SIGNATURE")
    if command is None:
        return "no code signature (LC_CODE_SIGNATURE)" if cpu == "arm64" else None
    return signature_problem(data, command)


def tbd_lines(text):
    """The lines of one YAML document, each flow sequence ("[ a, b,") joined
    with the lines that continue it."""
    lines, pending = [], ""
    for line in text.splitlines():
        if line.lstrip().startswith("#") or not line.strip():
            continue
        pending += line if not pending else " " + line.strip()
        if pending.count("[") == pending.count("]"):
            lines.append(pending)
            pending = ""
    return lines


def tbd_value(text):
    text = text.strip()
    if text.startswith("["):
        return [v.strip().strip("'\"") for v in text[1:-1].split(",") if v.strip()]
    return text.strip("'\"")


def tbd_documents(text):
    """The documents of a text-based stub (version 4), each a dict of its
    top-level keys: a scalar, or a list of dicts for the "- key:" items."""
    documents = []
    for part in re.split(r"^--- .*$", text, flags=re.M)[1:]:
        document, items = {}, None
        for line in tbd_lines(part.split("\n...", 1)[0]):
            m = re.match(r"( *)(- +)?([\w-]+):(.*)$", line)
            indent, item, key, value = m.groups() if m else ("",) * 4
            if m and not indent and not item:
                document[key] = tbd_value(value) if value.strip() else []
                items = None if value.strip() else document[key]
            elif m and items is not None and (item or items):
                if item:
                    items.append({})
                items[-1][key] = tbd_value(value)
            else:
                raise ValueError(f"a stub line not understood: {line.strip()}")
        if document.get("tbd-version") != "4":
            raise ValueError(f"stub {document.get('install-name')}: not tbd version 4")
        documents.append(document)
    return documents


def stub_exports(paths, cpu):
    """Install name to the set of symbols a library exports on CPU, with the
    libraries it re-exports (libSystem's are in the same file)."""
    target = f"{cpu}-macos"
    documents = {}
    for path in paths:
        for document in tbd_documents(path.read_text()):
            documents[document["install-name"]] = document

    def own(document):
        names = set()
        for item in document.get("exports", []) + document.get("reexports", []):
            if target in item.get("targets", []):
                for key in ("symbols", "weak-symbols", "thread-local-symbols"):
                    names.update(item.get(key, []))
                for kind in ("CLASS", "METACLASS"):
                    names.update(f"_OBJC_{kind}_$_{c}" for c in item.get("objc-classes", []))
        return names

    def exports(name, seen):
        document = documents[name]
        names = own(document)
        for item in document.get("reexported-libraries", []):
            if target in item.get("targets", []):
                for library in item.get("libraries", []):
                    if library in documents and library not in seen:
                        seen.add(library)
                        names |= exports(library, seen)
        return names

    return {name: exports(name, {name}) for name in documents}


def uleb(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def bindings(stream):
    """(library ordinal, symbol) of each binding in a bind or lazy-bind
    opcode stream (Mach-O's loader.h); special ordinals are 0 and below."""
    found, ordinal, symbol, at = [], 0, None, 0
    while at < len(stream):
        opcode, immediate = stream[at] & 0xF0, stream[at] & 0x0F
        at += 1
        if opcode == 0x10:  # SET_DYLIB_ORDINAL_IMM
            ordinal = immediate
        elif opcode == 0x20:  # SET_DYLIB_ORDINAL_ULEB
            ordinal, at = uleb(stream, at)
        elif opcode == 0x30:  # SET_DYLIB_SPECIAL_IMM
            ordinal = immediate - 16 if immediate else 0
        elif opcode == 0x40:  # SET_SYMBOL_TRAILING_FLAGS_IMM
            end = stream.index(0, at)
            symbol, at = stream[at:end].decode(), end + 1
        elif opcode in (0x60, 0x70, 0x80, 0xA0):  # addend, segment and offset, address steps
            at = uleb(stream, at)[1]
        elif opcode == 0xC0:  # DO_BIND_ULEB_TIMES_SKIPPING_ULEB
            at = uleb(stream, uleb(stream, at)[1])[1]
        elif opcode == 0xD0:
            raise ValueError("threaded binds, which this check does not read")
        if opcode in (0x90, 0xA0, 0xB0, 0xC0):
            found.append((ordinal, symbol))
    return found


def check_imports(data, cpu):
    commands = macho_commands(data)
    if only_command(commands, LC_DYLD_CHAINED_FIXUPS, "LC_DYLD_CHAINED_FIXUPS"):
        raise ValueError("chained fixups, which this check does not read")
    info = only_command(commands, LC_DYLD_INFO, "LC_DYLD_INFO") or \
        only_command(commands, LC_DYLD_INFO | LC_REQ_DYLD, "LC_DYLD_INFO_ONLY")
    if info is None:
        raise ValueError("no LC_DYLD_INFO_ONLY: the imports cannot be read")
    libraries = []
    for cmd, c in commands:
        if cmd in DYLIB_COMMANDS:
            at = struct.unpack_from("<I", c, 8)[0]
            libraries.append(c[at:].split(b"\0", 1)[0].decode())
    if not LIBSYSTEM_STUB.exists():
        raise ValueError(f"{LIBSYSTEM_STUB} is missing: run scripts/setup-zig")
    exports = stub_exports([LIBSYSTEM_STUB, *sorted(OUR_STUBS.glob("*.tbd"))], cpu)
    # The weak-bind stream only coalesces weak definitions; it names no library.
    bind, lazy = struct.unpack_from("<II", info, 16), struct.unpack_from("<II", info, 32)
    missing = set()
    for offset, size in (bind, lazy):
        for ordinal, symbol in bindings(data[offset:offset + size]):
            if ordinal > len(libraries):
                return f"{symbol} bound to library {ordinal} of {len(libraries)}"
            # Flat lookup (-2) finds the symbol in any library; the program
            # itself and weak definitions need no library.
            candidates = [libraries[ordinal - 1]] if ordinal > 0 else \
                libraries if ordinal == -2 else []
            known = [lib for lib in candidates if lib in ALLOWED_LIBRARIES]
            if known and not any(symbol in exports.get(lib, ()) for lib in known):
                missing.add(f"{symbol} ({' or '.join(Path(lib).name for lib in known)})")
    if missing:
        return "not exported on macOS 11: " + ", ".join(sorted(missing))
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
    cputype, plain = MACHINE[cpu]
    found = [(t, sub & 0xFFFFFF, at) for t, sub, at in slices(adb)]
    if (cputype, plain) not in [(t, sub) for t, sub, _ in found]:
        names = [next((c for c, m in MACHINE.items() if m == (t, sub)), f"{t:#x}/{sub}")
                 for t, sub, _ in found]
        return f"the archive's adb has no slice for {cpu} ({' '.join(names) or 'no Mach-O file'})"
    program = minimum_macos(macho_commands(data))
    if program is None:
        raise ValueError("the program states no minimum macOS to compare the adb's with")
    for t, sub, at in found:
        needs = minimum_macos(macho_commands(adb, at)) if t == cputype else None
        if t == cputype and (needs is None or needs > program):
            return (f"the archive's adb for {cpu} needs macOS "
                    f"{version_text(needs) if needs else '(not stated)'}, "
                    f"the program claims {version_text(program)}")
    return None


def slices(data):
    """(cputype, cpusubtype, offset) of each slice of a thin or universal
    Mach-O file (the universal header is big-endian, fat_arch or fat_arch_64)."""
    magic = struct.unpack_from(">I", data)[0]
    if magic in (0xCAFEBABE, 0xCAFEBABF):
        count = struct.unpack_from(">I", data, 4)[0]
        entry, layout = (32, ">iiQ") if magic == 0xCAFEBABF else (20, ">iiI")
        return [struct.unpack_from(layout, data, 8 + entry * i) for i in range(count)]
    if magic == 0xCFFAEDFE:
        return [struct.unpack_from("<ii", data, 4) + (0,)]
    return []


def minimum_macos(commands):
    """The oldest macOS a Mach-O claims to run on, as (major, minor, patch)."""
    for cmd, c in commands:
        if cmd == LC_BUILD_VERSION and struct.unpack_from("<I", c, 8)[0] == 1:  # macOS
            packed = struct.unpack_from("<I", c, 12)[0]
        elif cmd == LC_VERSION_MIN_MACOSX:
            packed = struct.unpack_from("<I", c, 8)[0]
        else:
            continue
        return packed >> 16, packed >> 8 & 0xFF, packed & 0xFF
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
        ("UUID", lambda: check_uuid(data)),
        ("imports", lambda: check_imports(data, a.cpu)),
        ("code signature", lambda: check_signature(data, a.cpu)),
        ("tool archive", lambda: check_tool_archive(a.file, data, commands, a.cpu)),
        ("host texts", lambda: check_texts(data, [a.label, a.installer])),
    ]
    failed = 0
    for name, check in checks:
        try:
            problem = check()
        except ValueError as e:
            problem = str(e)
        except (struct.error, IndexError) as e:
            problem = f"the file ends inside a structure ({e})"
        print(f"{'FAILED' if problem else 'ok'} {name}" + (f": {problem}" if problem else ""))
        failed += bool(problem)
    print(f"{a.file}: {'FAILED' if failed else 'ok'} ({a.cpu})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
