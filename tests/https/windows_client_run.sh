#!/bin/sh
# Runs the Windows HTTPS client test (under Wine) against the loopback update
# servers. Inside a private run that trusts the test CA (scripts/private-run
# --ca), which also ends the servers; here a name that resolves to loopback
# is added, one that is not in the certificate.
#   windows_client_run.sh CERT_DIR SERVER_SCRIPT COMMAND...
set -eu
[ -n "${VMX_RUN_WORK:-}" ] || {
  echo "run it with scripts/private-run --ca CERT_DIR (ctest does)" >&2
  exit 2
}
certs=$1 server=$2
shift 2
work=$VMX_RUN_WORK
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
}
start 0 files ca
start 1 files rogue
start 2 redirect ca
start 3 hang ca
start 4 cut ca
start 5 headers-60k ca
start 6 headers-70k ca
start 7 silent ca
start 8 trickle-1000ms ca
start 9 http-lines-70k ca
start 10 interim-40k ca
start 11 redirect-40k ca
start 12 redirect-http ca # and plain http on the port after it
python3 "$(dirname "$server")/wait_for_ports.py" $(seq $base $((base + 13)))
VMX_TEST_HTTPS_PORT=$base "$@" || {
  rc=$?
  echo "--- server log" >&2
  cat "$work/servers.log" >&2
  exit $rc
}
