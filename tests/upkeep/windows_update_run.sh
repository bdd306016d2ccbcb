#!/bin/sh
# Runs the Windows update test (under Wine) against the loopback update
# server at localhost:18443, inside a private run (scripts/private-run, which
# also ends the server): first with the host's CA bundle as it is (the test
# CA unknown), then with the test CA added to the bundle that Wine's trust
# store reads.
#   windows_update_run.sh CERT_DIR SERVER_SCRIPT COMMAND...
set -eu
[ -n "${VMX_RUN_WORK:-}" ] || {
  echo "run it with scripts/private-run (ctest does)" >&2
  exit 2
}
certs=$1 server=$2
shift 2
work=$VMX_RUN_WORK

mkdir -p "$work/root/installer"
serving=
serve() {  # mode
  if [ -n "$serving" ]; then
    kill "$serving"
    wait "$serving" 2>/dev/null || true
  fi
  python3 "$server" --port 18443 --mode "$1" --cert "$certs/ca-server.pem" \
    --key "$certs/ca-server.key" --root "$work/root" 2>>"$work/server.log" &
  serving=$!
  python3 "$(dirname "$server")/wait_for_ports.py" 18443
}
serve files

rc=0
export VMX_TEST_HTTPS_ROOT="$work/root"
"$@" --gtest_filter='WindowsUpdateUntrusted.*' || rc=$?
"$(dirname "$0")/../../scripts/private-run" --trust-ca "$certs"
# Wine looks for WinHTTP and CNG as Windows does: beside the program first,
# where the test leaves DLLs of those names.
VMX_WINE_DLL_OVERRIDES="winhttp,bcrypt=n,b" "$@" --gtest_filter='WindowsUpdate.*' || rc=$?
# Servers that stop sending, one at a time on the same port.
for mode in silent trickle-1000ms; do
  serve $mode
  VMX_TEST_SERVER_MODE=$mode "$@" --gtest_filter='WindowsUpdateStalled.*' || rc=$?
done
if [ $rc -ne 0 ]; then
  echo "--- server log" >&2
  cat "$work/server.log" >&2
fi
exit $rc
