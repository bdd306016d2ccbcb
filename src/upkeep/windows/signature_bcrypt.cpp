#include <algorithm>
#include <memory>
#include <vector>

#include "os/windows/system_dlls.h"
#include "upkeep/signature.h"

namespace vmx {
namespace {

// CNG from System32; nothing is hashed or checked where it did not load.
const os::win::BCrypt& api() {
  return *os::win::bcrypt();
}

// An algorithm provider, opened once per process and kept.
BCRYPT_ALG_HANDLE openProvider(LPCWSTR algorithm) {
  BCRYPT_ALG_HANDLE h = nullptr;
  if (!os::win::bcrypt() ||
      !BCRYPT_SUCCESS(api().BCryptOpenAlgorithmProvider(&h, algorithm, nullptr, 0)))
    return nullptr;
  return h;
}

BCRYPT_ALG_HANDLE sha256Provider() {
  static const BCRYPT_ALG_HANDLE provider = openProvider(BCRYPT_SHA256_ALGORITHM);
  return provider;
}

BCRYPT_ALG_HANDLE ecdsaP256Provider() {
  static const BCRYPT_ALG_HANDLE provider = openProvider(BCRYPT_ECDSA_P256_ALGORITHM);
  return provider;
}

struct KeyHandle {
  BCRYPT_KEY_HANDLE key = nullptr;
  KeyHandle() = default;
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  ~KeyHandle() {
    if (key) api().BCryptDestroyKey(key);
  }
};

}  // namespace

struct Sha256Digest::Engine {
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<unsigned char> object;
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine() {
    if (hash) api().BCryptDestroyHash(hash);
  }
};

Sha256Digest::Sha256Digest() : engine_(std::make_unique<Engine>()) {
  BCRYPT_ALG_HANDLE alg = sha256Provider();
  if (!alg) return;
  DWORD objectSize = 0, got = 0;
  if (!BCRYPT_SUCCESS(api().BCryptGetProperty(alg, BCRYPT_OBJECT_LENGTH,
                                              reinterpret_cast<PUCHAR>(&objectSize),
                                              sizeof objectSize, &got, 0)))
    return;
  engine_->object.resize(objectSize);
  ok_ = BCRYPT_SUCCESS(api().BCryptCreateHash(alg, &engine_->hash, engine_->object.data(),
                                              objectSize, nullptr, 0, 0));
}

Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::update(const void* data, size_t len) {
  auto* p = static_cast<PUCHAR>(const_cast<void*>(data));
  while (ok_ && len > 0) {
    ULONG chunk = len > 0x40000000 ? 0x40000000 : static_cast<ULONG>(len);
    // CNG takes a non-const pointer and only reads through it.
    if (!BCRYPT_SUCCESS(api().BCryptHashData(engine_->hash, p, chunk, 0))) ok_ = false;
    p += chunk;
    len -= chunk;
  }
}

std::optional<Sha256Bytes> Sha256Digest::finish() {
  Sha256Bytes md{};
  const bool done =
      ok_ && BCRYPT_SUCCESS(api().BCryptFinishHash(engine_->hash, md.data(), md.size(), 0));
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
  if (!BCRYPT_SUCCESS(api().BCryptImportKeyPair(alg, nullptr, BCRYPT_ECCPUBLIC_BLOB, &imported.key,
                                                blob, sizeof blob, 0)))
    return false;
  // CNG takes non-const pointers and only reads through them.
  P256Signature rs = signature;
  return BCRYPT_SUCCESS(api().BCryptVerifySignature(imported.key, nullptr, hash->data(),
                                                    hash->size(), rs.data(), rs.size(), 0));
}

}  // namespace vmx
