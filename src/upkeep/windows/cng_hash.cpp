#include "upkeep/windows/cng_hash.h"

namespace vmx {

BCRYPT_ALG_HANDLE openCngProvider(LPCWSTR algorithm) {
  BCRYPT_ALG_HANDLE h = nullptr;
  if (!os::win::bcrypt() ||
      !BCRYPT_SUCCESS(cng().BCryptOpenAlgorithmProvider(&h, algorithm, nullptr, 0)))
    return nullptr;
  return h;
}

CngHash::CngHash(BCRYPT_ALG_HANDLE alg) {
  if (!alg) return;
  DWORD objectSize = 0, got = 0;
  if (!BCRYPT_SUCCESS(cng().BCryptGetProperty(alg, BCRYPT_OBJECT_LENGTH,
                                              reinterpret_cast<PUCHAR>(&objectSize),
                                              sizeof objectSize, &got, 0)))
    return;
  object_.resize(objectSize);
  BCRYPT_HASH_HANDLE h = nullptr;
  if (BCRYPT_SUCCESS(cng().BCryptCreateHash(alg, &h, object_.data(), objectSize, nullptr, 0, 0)))
    hash_ = h;
}

CngHash::~CngHash() {
  if (hash_) cng().BCryptDestroyHash(hash_);
}

bool CngHash::update(const void* data, size_t len) {
  auto* p = static_cast<PUCHAR>(const_cast<void*>(data));
  while (len > 0) {
    ULONG chunk = len > 0x40000000 ? 0x40000000 : static_cast<ULONG>(len);
    // CNG takes a non-const pointer and only reads through it.
    if (!BCRYPT_SUCCESS(cng().BCryptHashData(hash_, p, chunk, 0))) return false;
    p += chunk;
    len -= chunk;
  }
  return true;
}

bool CngHash::finish(unsigned char* out, ULONG size) {
  return BCRYPT_SUCCESS(cng().BCryptFinishHash(hash_, out, size, 0));
}

}  // namespace vmx
