#!/usr/bin/env python3
"""tool_archive_cache_test.py SOURCE_DIR WORK

The tool archive a build embeds is the one it was given, whatever the
compiler caches: for Linux and Windows (through ccache, as a publisher's
builds may run) and for macOS on arm64 (through Zig's own cache), two new
build trees at one path are given two different zips at one path, and the
tool archive library of each carries the adb of its own zip, read back out
of the built file. Zig's cache is the project's (build/tools/zig-cache),
ccache's one of this test kept in WORK, so later runs are quick. The macOS
part is skipped where Zig is not installed (scripts/setup-zig), the others
where ccache or the cross compiler is missing.
"""
import os
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the sources
from embedded_archive import embedded_adb  # noqa: E402

source, work = Path(sys.argv[1]), Path(sys.argv[2])
failures = []
ZIG = source / "build/tools/zig-0.11.0/zig"


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED", what)


def run(*args, env=None):
    r = subprocess.run([str(a) for a in args], capture_output=True, text=True, env=env)
    if r.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, args))}: {r.stdout[-3000:]}{r.stderr[-3000:]}")
    return r


def stand_in_zip(path, members):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, content in members.items():
            z.writestr(name, content)


def linux_zip(path, n):
    stand_in_zip(path, {"adb": f"#!/bin/sh\necho stand-in adb {n}\n".encode() * 50})


def windows_zip(path, n):
    stand_in_zip(path, {f"platform-tools/{name}": f"MZ stand-in {name} {n}".encode() * 50
                        for name in ("adb.exe", "AdbWinApi.dll", "AdbWinUsbApi.dll")})


def macos_zip(path, n):
    program = work / "adb.c"
    program.write_text(f"int main(void) {{ return {n}; }}\n")
    adb = work / f"adb-{n}"
    run(source / "cmake/toolchains/zig/zig", "cc", "-target", "aarch64-macos.11.0", "-o", adb,
        program)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.write(adb, "platform-tools/adb")


def member(zip_path):
    with zipfile.ZipFile(zip_path) as z:
        name = next(n for n in z.namelist() if n.rsplit("/", 1)[-1] in ("adb", "adb.exe"))
        return z.read(name)


def embeds_what_it_was_given(host, make_zip, settings, env):
    tree, given = work / f"{host}-tree", work / f"{host}-tools.zip"
    for n in (1, 2):
        shutil.rmtree(tree, ignore_errors=True)
        make_zip(given, n)
        try:
            run("cmake", "-S", source, "-B", tree, "-DCMAKE_BUILD_TYPE=Release",
                f"-DVMX_TOOL_ARCHIVE={given}", *settings, env=env)
            run("cmake", "--build", tree, "--target", "vmx_tool_archive", env=env)
            library = next(tree.glob("src/upkeep/libvmx_tool_archive.a"))
            check(embedded_adb(library) == member(given),
                  f"{host}: the build with zip {n} carries the adb of zip {n}")
        except (RuntimeError, ValueError, StopIteration) as e:
            check(False, f"{host}, zip {n}: {e}")
    shutil.rmtree(tree, ignore_errors=True)


work.mkdir(parents=True, exist_ok=True)
# ccache in front of every compiler the way Debian sets it up (links named
# like the compilers, first on PATH), so that it also sees the assembly
# source, which CMake's compiler launchers leave out. (ccache 4 declines to
# cache a source with .incbin; another cache may not.)
ccache = shutil.which("ccache")
masquerade = work / "ccache-bin"
shutil.rmtree(masquerade, ignore_errors=True)
masquerade.mkdir()
for compiler in ("cc", "c++", "gcc", "g++", "x86_64-w64-mingw32-gcc-posix",
                 "x86_64-w64-mingw32-g++-posix"):
    if ccache:
        (masquerade / compiler).symlink_to(ccache)
cached = dict(os.environ, CCACHE_DIR=str(work / "ccache"),
              PATH=f"{masquerade}{os.pathsep}{os.environ['PATH']}")
cached.pop("CCACHE_BASEDIR", None)
cached.pop("CCACHE_DISABLE", None)
if ccache:
    embeds_what_it_was_given("linux", linux_zip, [], cached)
    if shutil.which("x86_64-w64-mingw32-g++-posix"):
        embeds_what_it_was_given(
            "windows", windows_zip,
            [f"-DCMAKE_TOOLCHAIN_FILE={source}/cmake/toolchains/mingw-w64-x86_64.cmake"], cached)
    else:
        print("no cross compiler: the Windows part skipped")
else:
    print("no ccache: the Linux and Windows parts skipped")
if ZIG.exists():
    embeds_what_it_was_given(
        "macos-arm64", macos_zip,
        [f"-DCMAKE_TOOLCHAIN_FILE={source}/cmake/toolchains/zig-aarch64-macos.cmake"], None)
else:
    print("zig is not installed: the macOS part skipped")

print("tool archive cache test:", "FAILED" if failures else "ok")
sys.exit(1 if failures else 0)
