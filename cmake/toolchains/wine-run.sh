#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGS...]
#   Runs a Windows program under Wine in the Wine prefix PREFIX, making the
#   prefix on first use (runs started side by side wait for the one that
#   makes it).
# wine-run.sh PREFIX --fresh
#   Makes PREFIX anew (once per test run) and ends its wineserver.
# wine-run.sh PREFIX --end
#   Ends PREFIX's wineserver and whatever still runs in it.
#
# The program runs on a copy of the prefix with a wineserver of its own,
# and the copy goes when the program ends. With VMX_WINE_NETNS=1 the program
# must already be in a private network namespace (loopback alone): Wine
# opens sockets in its wineserver, which then starts inside that namespace.
#
# No display is needed: Wine's diagnostics stay off stderr and the Mono and
# Gecko installers are never offered.
set -e
prefix=$1
shift
# VMX_UNDER_WINE tells a test where Wine is known to differ from Windows.
# VMX_WINE_DLL_OVERRIDES adds to Wine's DLL load order for the whole run
# (Wine reads it when each process starts, not from its parent's Windows
# environment).
export WINEDEBUG=-all DISPLAY= VMX_UNDER_WINE=1
export WINEDLLOVERRIDES="mscoree,mshtml=${VMX_WINE_DLL_OVERRIDES:+;$VMX_WINE_DLL_OVERRIDES}"
unset WAYLAND_DISPLAY
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
export WINELOADER="$wine" WINESERVER="$wineserver"

make_prefix() {
  if [ -d "$prefix" ]; then
    # A server of an earlier run may still be ending and writing into it.
    WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix" 2>/dev/null || { sleep 2; rm -rf "$prefix"; }
  fi
  WINEPREFIX="$prefix" "$wine" wineboot -i >/dev/null 2>&1
  WINEPREFIX="$prefix" "$wineserver" -w
  touch "$prefix/.made"
}

mkdir -p "$(dirname "$prefix")"
case "${1:-}" in
--fresh)
  (flock 9 && make_prefix) 9>"$prefix.lock"
  exit 0
  ;;
--end)
  WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
  exit 0
  ;;
esac
if [ "${VMX_WINE_NETNS:-}" = 1 ]; then
  # Only loopback, and not the machine's own namespace.
  devices=$(awk -F: 'NR > 2 { gsub(/ /, "", $1); print $1 }' /proc/self/net/dev)
  if [ "$devices" != lo ] ||
    [ "$(readlink /proc/self/ns/net)" = "$(readlink /proc/1/ns/net 2>/dev/null)" ]; then
    echo "FAILED: $1 binds fixed ports and runs only in a private network namespace with" \
      "loopback alone: run it with tests/netns_run.sh (ctest does)" >&2
    exit 1
  fi
fi
(
  flock 9
  [ -f "$prefix/.made" ] || make_prefix
) 9>"$prefix.lock"

# Every program runs on a copy of its own: tests side by side never see each
# other's files, and the shared prefix never changes while one is copied.
# Beside the prefix, since hard links cannot leave its file system.
copy=$(mktemp -d "$prefix.run-XXXXXX")
cleanup() {
  WINEPREFIX="$copy/prefix" "$wineserver" -k 2>/dev/null || true
  rm -rf "$copy"
}
trap cleanup EXIT
trap 'exit 129' HUP
# Ctrl+C is the Windows program's to answer (a console program may end with
# 0); this shell waits for it and passes its status on.
trap : INT
trap 'exit 143' TERM
# Hard links: 0.1 s instead of copying 700 MB. Wine writes the registry
# anew on exit; it gets real copies so that the shared prefix never changes.
cp -al "$prefix" "$copy/prefix"
for reg in "$prefix"/*.reg; do cp --remove-destination "$reg" "$copy/prefix/"; done
export WINEPREFIX="$copy/prefix"
status=0
"$wine" "$@" || status=$?
exit $status
