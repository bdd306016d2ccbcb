#!/bin/sh
# The test CAs of make_certs.sh vouch for the loopback names alone, live two
# days, leave no key behind, and are made anew when they near their end.
#   make_certs_test.sh MAKE_CERTS
set -u
make_certs=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

sh "$make_certs" "$out/certs" || fail "make_certs.sh failed"
for who in ca rogue; do
  ca=$out/certs/$who.pem server=$out/certs/$who-server.pem
  [ -e "$out/certs/$who.key" ] && fail "$who: the CA's key was left behind"
  for pem in "$ca" "$server"; do
    openssl x509 -in "$pem" -noout -checkend 3600 >/dev/null ||
      fail "$pem: not valid for the next hour"
    openssl x509 -in "$pem" -noout -checkend $((2 * 86400 + 3600)) >/dev/null &&
      fail "$pem: valid for more than two days"
  done
  for name in "-verify_hostname localhost" "-verify_ip 127.0.0.1"; do
    openssl verify $name -CAfile "$ca" "$server" >/dev/null 2>&1 ||
      fail "$who: the server certificate does not verify ($name)"
  done
  # The constraints, critical, as OpenSSL reads them: the loopback names
  # permitted, nothing else.
  constraints=$(openssl x509 -in "$ca" -noout -ext nameConstraints 2>/dev/null |
    sed 's/^ *//' | grep -v '^Permitted:$' | tr '\n' ' ')
  [ "$constraints" = "X509v3 Name Constraints: critical DNS:localhost IP:127.0.0.1/255.255.255.255 IP:0:0:0:0:0:0:0:1/FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF " ] ||
    fail "$who: name constraints '$constraints'"
done

# Run again: certificates valid for a day more are kept; one that ends
# within the day is made anew, and its server certificate with it.
cp "$out/certs/ca.pem" "$out/ca-before.pem"
sh "$make_certs" "$out/certs" || fail "make_certs.sh failed the second time"
cmp -s "$out/certs/ca.pem" "$out/ca-before.pem" || fail "fresh certificates were made anew"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$out/old.key" -out "$out/certs/rogue.pem" \
  -days 1 -subj "/CN=ending" 2>/dev/null
sh "$make_certs" "$out/certs" || fail "make_certs.sh failed the third time"
openssl x509 -in "$out/certs/rogue.pem" -noout -checkend 86400 >/dev/null ||
  fail "a certificate ending within the day was kept"
openssl verify -CAfile "$out/certs/rogue.pem" "$out/certs/rogue-server.pem" >/dev/null 2>&1 ||
  fail "the server certificate was not made anew with its CA"

[ $failures -eq 0 ] && echo "all passed"
exit $failures
