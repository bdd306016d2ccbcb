#!/bin/sh
# Makes two test CAs, each with a server certificate for 127.0.0.1 and
# localhost: "ca"/"server" is the one the test build trusts, "rogue" is not.
# RSA keys: their signatures always have the key's length, while an ECDSA
# one whose r or s comes out a byte short is refused by Wine's certificate
# check, which failed a build's tests now and then for no fault of theirs.
set -e
out=$1
mkdir -p "$out"
cd "$out"
ext=server.ext
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$ext"
for who in ca rogue; do
  openssl req -x509 -newkey rsa:2048 -nodes \
    -keyout "$who.key" -out "$who.pem" -days 3650 -subj "/CN=vmx $who test CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    2>/dev/null
  openssl req -newkey rsa:2048 -nodes \
    -keyout "$who-server.key" -out "$who-server.csr" -subj "/CN=localhost" 2>/dev/null
  openssl x509 -req -in "$who-server.csr" -CA "$who.pem" -CAkey "$who.key" -CAcreateserial \
    -out "$who-server.pem" -days 3650 -extfile "$ext" 2>/dev/null
done
