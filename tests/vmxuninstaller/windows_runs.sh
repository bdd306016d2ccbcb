#!/bin/sh
# The whole-run table with the Windows program under Wine.
#   windows_runs.sh SOURCE_DIR WINDOWS_BUILD_DIR CERT_DIR TEST_PROGRAM [ARGS...]
# Builds the Windows program of the runs (a mingw-w64 build tree of its own),
# then runs the test program in a private run (scripts/private-run) that
# trusts the test CA and has Wine ready in the runs' own prefix, whose
# wineserver, which owns the Windows programs' sockets, starts inside it.
set -eu
src=$1 win=$2 certs=$3
shift 3
mkdir -p "$win"
{
  # Configured each time (settings of an existing tree kept): a tree made by
  # older sources may not know the target yet.
  if [ ! -f "$win/CMakeCache.txt" ]; then
    "$src/scripts/lib/windows-tree" "$win" debug
  else
    cmake -S "$src" -B "$win"
  fi &&
    cmake --build "$win" --target vmxuninstaller_runs console_grow -j2
} >"$win/winruns-build.log" 2>&1 || {
  cat "$win/winruns-build.log" >&2
  exit 1
}
export VMX_WINDOWS_PROGRAM="$win/tests/vmxuninstaller/vmxuninstaller_runs.exe"
export VMX_WINDOWS_CONSOLE_GROW="$win/tests/vmxuninstaller/console_grow.exe"
# The private half of the update key that program carries (made when its
# tree was configured).
export VMX_WINDOWS_UPDATE_KEY="$win/tests/upkeep/update-key/update-key.pem"
exec "$src/scripts/private-run" --ca "$certs" --wine "$win/wine-runs-prefix" "$@"
