#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGS...]
# Runs a Windows program under Wine in the Wine prefix PREFIX, making the
# prefix on first use (one per build folder; runs started side by side wait
# for the one that makes it). Wine's own diagnostics stay off stderr.
set -e
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.made" ]; then
    rm -rf "$prefix"
    WINELOADER="$wine" wineboot -i >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.made"
  fi
) 9>"$prefix.lock"
exec "$wine" "$@"
