#include <algorithm>
#include <memory>

#include "upkeep/signature.h"
#include "upkeep/windows/cng_hash.h"

namespace vmx {
namespace {

BCRYPT_ALG_HANDLE sha256Provider() {
  static const BCRYPT_ALG_HANDLE provider = openCngProvider(BCRYPT_SHA256_ALGORITHM);
  return provider;
}

BCRYPT_ALG_HANDLE ecdsaP256Provider() {
  static const BCRYPT_ALG_HANDLE provider = openCngProvider(BCRYPT_ECDSA_P256_ALGORITHM);
  return provider;
}

struct KeyHandle {
  BCRYPT_KEY_HANDLE key = nullptr;
  KeyHandle() = default;
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  ~KeyHandle() {
    if (key) cng().BCryptDestroyKey(key);
  }
};

}  // namespace

struct Sha256Digest::Engine : CngHash {
  using CngHash::CngHash;
};

Sha256Digest::Sha256Digest()
    : engine_(std::make_unique<Engine>(sha256Provider())), ok_(engine_->ok()) {}

Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::update(const void* data, size_t len) {
  if (ok_) ok_ = engine_->update(data, len);
}

std::optional<Sha256Bytes> Sha256Digest::finish() {
  Sha256Bytes md{};
  const bool done = ok_ && engine_->finish(md.data(), md.size());
  ok_ = false;  // a finished digest takes no more input
  if (!done) return std::nullopt;
  return md;
}

bool verifyP256Sha256(const P256PublicKey& key, std::string_view message,
                      const P256Signature& signature) {
  BCRYPT_ALG_HANDLE alg = ecdsaP256Provider();
  if (!alg || key[0] != 0x04) return false;
  Sha256Digest digest;
  digest.update(message.data(), message.size());
  std::optional<Sha256Bytes> hash = digest.finish();
  if (!hash) return false;

  // The public key blob: its header, then X and Y as they are in the point.
  unsigned char blob[sizeof(BCRYPT_ECCKEY_BLOB) + 64];
  BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
  std::copy_n(reinterpret_cast<const unsigned char*>(&header), sizeof header, blob);
  std::copy(key.begin() + 1, key.end(), blob + sizeof header);
  KeyHandle imported;
  if (!BCRYPT_SUCCESS(cng().BCryptImportKeyPair(alg, nullptr, BCRYPT_ECCPUBLIC_BLOB, &imported.key,
                                                blob, sizeof blob, 0)))
    return false;
  // CNG takes non-const pointers and only reads through them.
  P256Signature rs = signature;
  return BCRYPT_SUCCESS(cng().BCryptVerifySignature(imported.key, nullptr, hash->data(),
                                                    hash->size(), rs.data(), rs.size(), 0));
}

}  // namespace vmx
