#!/bin/sh
# Runs the Windows update test (under Wine) against the loopback update
# server at localhost:18443, in private network and mount namespaces: first
# with the host's CA bundle as it is (the test CA unknown), then with the
# test CA added to the bundle that Wine's trust store reads.
#   windows_update_run.sh CERT_DIR SERVER_SCRIPT COMMAND...
set -eu
if [ "${VMX_HTTPS_NAMESPACED:-}" != 1 ]; then
  exec env VMX_HTTPS_NAMESPACED=1 unshare -m -n "$0" "$@"
fi
certs=$1 server=$2
shift 2
run_name=winupdate
. "$(dirname "$0")/../common/private_run.sh"
pid=
end_run() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  wait 2>/dev/null || true
}

mkdir -p "$work/root/installer"
python3 "$server" --port 18443 --mode files --cert "$certs/ca-server.pem" \
  --key "$certs/ca-server.key" --root "$work/root" 2>>"$work/server.log" &
pid=$!
python3 "$(dirname "$server")/wait_for_ports.py" 18443

rc=0
export VMX_WINE_NETNS=1 VMX_TEST_HTTPS_ROOT="$work/root"
"$@" --gtest_filter='WindowsUpdateUntrusted.*' || rc=$?
trust_test_ca "$certs"
# Wine looks for WinHTTP and CNG as Windows does: beside the program first,
# where the test leaves DLLs of those names.
VMX_WINE_DLL_OVERRIDES="winhttp,bcrypt=n,b" "$@" --gtest_filter='WindowsUpdate.*' || rc=$?
if [ $rc -ne 0 ]; then
  echo "--- server log" >&2
  cat "$work/server.log" >&2
fi
exit $rc
