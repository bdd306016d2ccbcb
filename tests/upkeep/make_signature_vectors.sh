#!/bin/sh
# Known answers for the signature check on each host, made with openssl by
# the publisher's own tool (scripts/package new-key and sign): two keys'
# points, then release statements over files of many sizes signed by the
# first, each as its signed text, the SHA-256 of that text and r and s.
#   make_signature_vectors.sh PACKAGE_SCRIPT OUT_DIR  ->  OUT_DIR/vectors.txt
# Lines: "key NAME POINT", "signed KEY MESSAGE SHA256 SIGNATURE", all hex.
set -eu
package=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
hex() { od -An -v -tx1 | tr -d ' \n'; }
point() { openssl pkey -pubin -in "$1" -outform DER | tail -c 65 | hex; }
sh "$package" new-key "$out/signer" >/dev/null
sh "$package" new-key "$out/other" >/dev/null
{
  echo "key signer $(point "$out/signer/update-key.pub.pem")"
  echo "key other $(point "$out/other/update-key.pub.pem")"
  i=0
  for label in "Linux x64" "Windows x64" "MacOS ARM" "MacOS x86"; do
    for n in 1 2 3 4 5 6 7 8; do
      i=$((i + 1))
      head -c $((i * i * 97 + 1)) /dev/urandom >"$out/installer"
      sh "$package" sign "$out/signer/update-key.pem" "$label" "$((i * 1000 + n))" \
        "$out/installer" >/dev/null
      head -n 5 "$out/installer.sig" >"$out/signed"
      printf 'signed signer %s %s %s\n' "$(hex <"$out/signed")" \
        "$(openssl dgst -sha256 -r "$out/signed" | cut -d' ' -f1)" \
        "$(sed -n 's/^signature: //p' "$out/installer.sig")"
    done
  done
} >"$out/vectors.txt.new"
mv "$out/vectors.txt.new" "$out/vectors.txt"
rm -rf "$out/signer/update-key.pem" "$out/other/update-key.pem" "$out/installer" \
  "$out/installer.sig" "$out/signed"
