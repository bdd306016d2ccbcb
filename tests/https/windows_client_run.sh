#!/bin/sh
# Runs the Windows HTTPS client test (under Wine) against the loopback
# update server, in private network and mount namespaces: only loopback is
# up, the test CA is added to the host's CA bundle that Wine's trust store
# reads, and a name that resolves to loopback is not in the certificate.
#   windows_client_run.sh CERT_DIR SERVER_SCRIPT COMMAND...
set -eu
if [ "${VMX_HTTPS_NAMESPACED:-}" != 1 ]; then
  exec env VMX_HTTPS_NAMESPACED=1 unshare -m -n "$0" "$@"
fi
certs=$1 server=$2
shift 2
run_name=winhttp
. "$(dirname "$0")/../common/private_run.sh"
pids=
end_run() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trust_test_ca "$certs"
{ cat /etc/hosts; echo "127.0.0.1 not-in-the-certificate.test"; } >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts

mkdir -p "$work/root/installer"
printf 'hello from the loopback server\n' >"$work/root/installer/hello.txt"
python3 -c 'import sys; sys.stdout.buffer.write(bytes(i * 7 % 251 for i in range(700000)))' \
  >"$work/root/installer/big.bin"

base=18443
start() {  # port-offset mode cert
  python3 "$server" --port $((base + $1)) --mode "$2" --cert "$certs/$3-server.pem" \
    --key "$certs/$3-server.key" --root "$work/root" 2>>"$work/servers.log" &
  pids="$pids $!"
}
start 0 files ca
start 1 files rogue
start 2 redirect ca
start 3 hang ca
start 4 cut ca
python3 "$(dirname "$server")/wait_for_ports.py" $(seq $base $((base + 4)))
VMX_WINE_NETNS=1 VMX_TEST_HTTPS_PORT=$base "$@" || {
  rc=$?
  echo "--- server log" >&2
  cat "$work/servers.log" >&2
  exit $rc
}
