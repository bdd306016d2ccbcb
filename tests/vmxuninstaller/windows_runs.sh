#!/bin/sh
# The whole-run table with the Windows program under Wine.
#   windows_runs.sh SOURCE_DIR WINDOWS_BUILD_DIR CERT_DIR TEST_PROGRAM [ARGS...]
# Builds the Windows program of the runs (a mingw-w64 build tree of its own),
# then runs the test program in private network and mount namespaces: only
# loopback is up, and the test CA is added to the host's CA bundle, which is
# what Wine's WinHTTP trusts. The runs' Wine prefix is made outside; its
# wineserver, which owns the Windows programs' sockets, starts inside and is
# ended with everything it ran.
set -eu
if [ "${VMX_WINRUNS_NAMESPACED:-}" != 1 ]; then
  src=$1 win=$2
  mkdir -p "$win"
  {
    # Configured each time (settings of an existing tree kept): a tree made
    # by older sources may not know the target yet.
    if [ ! -f "$win/CMakeCache.txt" ]; then
      cmake -S "$src" -B "$win" -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchains/mingw-w64-x86_64.cmake"
    else
      cmake -S "$src" -B "$win"
    fi &&
      cmake --build "$win" --target vmxuninstaller_runs -j2
  } >"$win/winruns-build.log" 2>&1 || {
    cat "$win/winruns-build.log" >&2
    exit 1
  }
  export WINEPREFIX="$win/wine-runs-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine's own paths: the wine64 package alone puts no wineboot or wineserver
  # on the PATH.
  export WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
  export WINELOADER=$WINE
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.made" ]; then
      rm -rf "$WINEPREFIX"
      "$WINE" wineboot -i >/dev/null 2>&1
      "$WINESERVER" -w
      touch "$WINEPREFIX/.made"
    fi
    # One run of the table at a time per prefix: its wineserver must be the
    # one started in this run's namespace.
    VMX_WINDOWS_PROGRAM="$win/tests/vmxuninstaller/vmxuninstaller_runs.exe" \
      VMX_WINRUNS_NAMESPACED=1 unshare -m -n "$0" "$@" 9>&-
  ) 9>"$WINEPREFIX.lock"
  exit $?
fi
certs=$3
shift 3
run_name=winruns
. "$(dirname "$0")/../common/private_run.sh"
end_run() { "$WINESERVER" -k 2>/dev/null || true; }
trust_test_ca "$certs"
"$@"
