#!/bin/sh
# Makes two test CAs, each with a server certificate for 127.0.0.1 and
# localhost: "ca"/"server" is the one the test build trusts, "rogue" is not.
# RSA keys: their signatures always have the key's length, while an ECDSA
# one whose r or s comes out a byte short is refused by Wine's certificate
# check, which failed a build's tests now and then for no fault of theirs.
# A CA trusted by a test could vouch for any site while it lives, so each
# vouches for the loopback names alone (name constraints), lives two days,
# and its key is gone once the server certificate is signed. Run again, it
# keeps certificates valid for a day more and makes the others anew.
set -e
out=$1
mkdir -p "$out"
cd "$out"
fresh=1
for pem in ca.pem ca-server.pem rogue.pem rogue-server.pem; do
  [ -f "$pem" ] && openssl x509 -in "$pem" -noout -checkend 86400 >/dev/null 2>&1 || fresh=0
done
[ $fresh -eq 1 ] && exit 0
days=2
ext=server.ext
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$ext"
loopback="permitted;DNS:localhost,permitted;IP:127.0.0.1/255.255.255.255"
loopback="$loopback,permitted;IP:::1/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"
for who in ca rogue; do
  openssl req -x509 -newkey rsa:2048 -nodes \
    -keyout "$who.key" -out "$who.pem" -days $days -subj "/CN=vmx $who test CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    -addext "nameConstraints=critical,$loopback" \
    2>/dev/null
  openssl req -newkey rsa:2048 -nodes \
    -keyout "$who-server.key" -out "$who-server.csr" -subj "/CN=localhost" 2>/dev/null
  openssl x509 -req -in "$who-server.csr" -CA "$who.pem" -CAkey "$who.key" -CAcreateserial \
    -out "$who-server.pem" -days $days -extfile "$ext" 2>/dev/null
  rm -f "$who.key" "$who.srl" "$who-server.csr"
done
