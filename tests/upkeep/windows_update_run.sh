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
ip link set lo up

work=$(mktemp -d /tmp/vmx_winupdate_XXXXXX)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A signal ends the script; its exit runs the clean-up once.
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -p "$work/root/installer"
python3 "$server" --port 18443 --mode files --cert "$certs/ca-server.pem" \
  --key "$certs/ca-server.key" --root "$work/root" 2>>"$work/server.log" &
pid=$!
python3 "$(dirname "$server")/wait_for_ports.py" 18443

rc=0
export VMX_WINE_NETNS=1 VMX_TEST_HTTPS_ROOT="$work/root"
"$@" --gtest_filter='WindowsUpdateUntrusted.*' || rc=$?
cat /etc/ssl/certs/ca-certificates.crt "$certs/ca.pem" >"$work/bundle.crt"
mount --bind "$work/bundle.crt" /etc/ssl/certs/ca-certificates.crt
"$@" --gtest_filter='WindowsUpdate.*' || rc=$?
if [ $rc -ne 0 ]; then
  echo "--- server log" >&2
  cat "$work/server.log" >&2
fi
exit $rc
