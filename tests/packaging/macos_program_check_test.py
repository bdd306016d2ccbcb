#!/usr/bin/env python3
"""macos_program_check_test.py SOURCE_DIR WORK

Builds small macOS programs with the project's Zig, each shaped like the
real one (the tool archive under the same symbols, the host texts) and each
wrong in one way (built so, or changed after linking), and checks that
macos_program_check.py fails exactly the property that is wrong. Skipped
when Zig is not installed (scripts/setup-zig).
"""
import hashlib
import shutil
import struct
import subprocess
import sys
import zipfile
from pathlib import Path

source, work = Path(sys.argv[1]), Path(sys.argv[2])
wrappers = source / "cmake/toolchains/zig"
if not (source / "build/tools/zig-0.11.0/zig").exists():
    print("zig is not installed: test skipped")
    sys.exit(0)
shutil.rmtree(work, ignore_errors=True)
work.mkdir(parents=True)
checker = source / "tests/packaging/macos_program_check.py"
ZIG_CPU = {"arm64": "aarch64", "x86_64": "x86_64"}

PROGRAM = r"""
#include <stdio.h>
extern const unsigned char vmx_tool_bundle[];
static const char *const texts[] = {LABEL, INSTALLER};
int main(int argc, char **argv) {
  (void)argv;
  puts(texts[argc % 2]);
  return HAS_BUNDLE ? vmx_tool_bundle[0] : 0;
}
"""


def zig_cc(cpu, out, *args, minos="11.0"):
    cmd = [str(wrappers / "zig"), "cc", "-target", f"{ZIG_CPU[cpu]}-macos.{minos}", "-o", str(out)]
    subprocess.run(cmd + [str(a) for a in args], check=True)
    return out


def adb(cpus, minos):
    """A stand-in adb: one thin slice per CPU, universal for more than one."""
    src = work / "adb.c"
    src.write_text("int main(void) { return 0; }\n")
    thin = [zig_cc(c, work / f"adb-{c}-{minos}", src, minos=minos) for c in cpus]
    if len(thin) == 1:
        return thin[0]
    out = work / ("adb-" + "-".join(cpus))
    subprocess.run(["llvm-lipo-14", "-create", *map(str, thin), "-output", str(out)], check=True)
    return out


def program(name, cpu, label, installer, adb_cpus=None, minos="11.0", adb_minos="11.0",
            extra=()):
    src = work / f"{name}.c"
    src.write_text(PROGRAM)
    args = [f'-DLABEL="{label}"', f'-DINSTALLER="{installer}"', f"-DHAS_BUNDLE={int(bool(adb_cpus))}",
            src, *extra]
    if adb_cpus:
        archive = work / f"{name}.zip"
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            z.write(adb(adb_cpus, adb_minos), "adb")
        asm = work / f"{name}.S"
        template = (source / "cmake/tool_archive.S.in").read_text()
        asm.write_text(template.replace("@VMX_TOOL_ZIP@", str(archive)).replace(
            "@VMX_TOOL_ZIP_SHA256@", hashlib.sha256(archive.read_bytes()).hexdigest()))
        args.append(asm)
    return zig_cc(cpu, work / name, *args, minos=minos)


def load_commands(data):
    """(cmd, offset, size) of each load command of a thin 64-bit Mach-O."""
    ncmds = struct.unpack_from("<I", data, 16)[0]
    at = 32
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", data, at)
        yield cmd, at, size
        at += size


def altered(path, suffix, change):
    data = bytearray(path.read_bytes())
    change(data)
    out = path.with_name(path.name + suffix)
    out.write_bytes(bytes(data))
    return out


def unsigned(path):
    """The same file with its signature's load command turned into another
    of the same layout, so that nothing else changes."""
    def change(data):
        for cmd, at, _ in load_commands(data):
            if cmd == 0x1D:  # LC_CODE_SIGNATURE
                struct.pack_into("<I", data, at, 0x1E)  # LC_SEGMENT_SPLIT_INFO
    return altered(path, "-unsigned", change)


def without_uuid(path):
    """The same file with its LC_UUID taken out of the load commands, as a
    linker that writes none would leave them."""
    def change(data):
        ncmds, sizeofcmds = struct.unpack_from("<II", data, 16)
        _, at, size = next(c for c in load_commands(data) if c[0] == 0x1B)
        end = 32 + sizeofcmds
        data[at:end] = data[at + size:end] + bytes(size)
        struct.pack_into("<II", data, 16, ncmds - 1, sizeofcmds - size)
    return altered(path, "-no-uuid", change)


def text_changed(path):
    """The same file with one bit of its code flipped after linking."""
    def change(data):
        for cmd, at, _ in load_commands(data):
            if cmd == 0x19:  # LC_SEGMENT_64: its sections follow at 72, 80 bytes each
                for s in range(struct.unpack_from("<I", data, at + 64)[0]):
                    section = at + 72 + 80 * s
                    if data[section:section + 7] == b"__text\0":
                        data[struct.unpack_from("<I", data, section + 48)[0]] ^= 1
                        return
        raise ValueError("no __text section")
    return altered(path, "-text-changed", change)


foreign = work / "libintl.tbd"
foreign.write_text("""--- !tapi-tbd
tbd-version:     4
targets:         [ x86_64-macos, arm64-macos ]
install-name:    '/opt/homebrew/lib/libintl.8.dylib'
exports:
  - targets:     [ x86_64-macos, arm64-macos ]
    symbols:     [ _libintl_gettext ]
...
""")
uses_foreign = work / "uses_foreign.c"
uses_foreign.write_text("char *libintl_gettext(const char *);\n"
                        "char *say(void) { return libintl_gettext(\"x\"); }\n")

# A libSystem stub that wrongly claims mkfifoat, which came with macOS 13,
# so that a program calling it links for macOS 11.
newer = work / "libSystem-newer.tbd"
newer.write_text("""--- !tapi-tbd
tbd-version:     4
targets:         [ x86_64-macos, arm64-macos ]
install-name:    '/usr/lib/libSystem.B.dylib'
exports:
  - targets:     [ x86_64-macos, arm64-macos ]
    symbols:     [ _mkfifoat ]
...
""")
uses_newer = work / "uses_newer.c"
uses_newer.write_text("int mkfifoat(int, const char *, unsigned short);\n"
                      "int fifo(void) { return mkfifoat(-2, \"fifo\", 0600); }\n")

# The program's own stubs of the Security framework and Core Foundation, and
# a framework it has no use for.
uses_security = work / "uses_security.c"
uses_security.write_text("typedef const void *Ref;\n"
                         "unsigned char SecKeyVerifySignature(Ref, Ref, Ref, Ref, Ref *);\n"
                         "void CFRelease(Ref);\n"
                         "int check(void) { CFRelease(0); return SecKeyVerifySignature(0, 0, 0, 0, 0); }\n")
security = [uses_security, source / "cmake/macos/Security.tbd", source / "cmake/macos/CoreFoundation.tbd"]
appkit = work / "AppKit.tbd"
appkit.write_text("""--- !tapi-tbd
tbd-version:     4
targets:         [ x86_64-macos, arm64-macos ]
install-name:    '/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit'
exports:
  - targets:     [ x86_64-macos, arm64-macos ]
    symbols:     [ _NSBeep ]
...
""")
uses_appkit = work / "uses_appkit.c"
uses_appkit.write_text("void NSBeep(void);\nvoid beep(void) { NSBeep(); }\n")

ARM = ("MacOS ARM", "vmx-uninstaller-mac")
INTEL = ("MacOS x86", "vmx-uninstaller-mac-intel")
arm = program("arm", "arm64", *ARM, adb_cpus=["arm64", "x86_64"])
intel = program("intel", "x86_64", *INTEL, adb_cpus=["x86_64"])
linux = work / "linux"
linux.write_bytes(Path("/bin/true").read_bytes())

# (what, file, CPU and texts checked, the properties that must fail)
cases = [
    ("universal adb, arm64", arm, "arm64", ARM, set()),
    ("x86_64 with a thin adb", intel, "x86_64", INTEL, set()),
    ("arm64 file checked as x86_64", arm, "x86_64", ARM, {"Mach-O executable"}),
    ("Linux ELF", linux, "x86_64", INTEL, {"Mach-O"}),
    ("unsigned arm64", unsigned(arm), "arm64", ARM, {"code signature"}),
    ("arm64 code changed after signing", text_changed(arm), "arm64", ARM, {"code signature"}),
    ("no LC_UUID", without_uuid(intel), "x86_64", INTEL, {"UUID"}),
    ("minimum 12.0", program("new", "arm64", *ARM, adb_cpus=["arm64"], minos="12.0"),
     "arm64", ARM, {"minimum macOS"}),
    ("library outside /usr/lib",
     program("foreign", "arm64", *ARM, adb_cpus=["arm64"], extra=[uses_foreign, foreign]),
     "arm64", ARM, {"libraries"}),
    ("imports a function of macOS 13",
     program("newer", "arm64", *ARM, adb_cpus=["arm64"], extra=[uses_newer, newer]),
     "arm64", ARM, {"imports"}),
    ("Security and CoreFoundation frameworks",
     program("security", "x86_64", *INTEL, adb_cpus=["x86_64"], extra=security),
     "x86_64", INTEL, set()),
    ("another system framework",
     program("appkit", "arm64", *ARM, adb_cpus=["arm64"], extra=[uses_appkit, appkit]),
     "arm64", ARM, {"libraries"}),
    ("adb for the other CPU", program("thin", "arm64", *ARM, adb_cpus=["x86_64"]),
     "arm64", ARM, {"tool archive"}),
    ("adb for macOS 13", program("adb13", "arm64", *ARM, adb_cpus=["arm64"], adb_minos="13.0"),
     "arm64", ARM, {"tool archive"}),
    ("no tool archive", program("bare", "x86_64", *INTEL), "x86_64", INTEL, {"tool archive"}),
    ("other host's texts", program("other", "arm64", *INTEL, adb_cpus=["arm64"]),
     "arm64", ARM, {"host texts"}),
]

failures = 0
for what, path, cpu, (label, installer), expected in cases:
    r = subprocess.run([sys.executable, str(checker), str(path), "--cpu", cpu, "--label", label,
                        "--installer", installer], capture_output=True, text=True)
    failed = {line[len("FAILED "):].split(":")[0] for line in r.stdout.splitlines()[:-1]
              if line.startswith("FAILED ")}
    if failed != expected or (r.returncode != 0) != bool(expected):
        failures += 1
        print(f"{what}: failed {sorted(failed)} (status {r.returncode}), expected {sorted(expected)}"
              f"\n{r.stdout}{r.stderr}")
shutil.rmtree(work)
sys.exit(1 if failures else 0)
