#include <memory>
#include <vector>

#include "os/windows/system_dlls.h"
#include "upkeep/md5.h"

namespace vmx {
namespace {

// CNG from System32; the hash exists only where it loaded.
const os::win::BCrypt& api() {
  return *os::win::bcrypt();
}

}  // namespace

// A CNG hash object; the algorithm provider is opened once per process.
struct Md5Digest::Engine {
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<unsigned char> object;
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine() {
    if (hash) api().BCryptDestroyHash(hash);
  }
};

namespace {

BCRYPT_ALG_HANDLE md5Provider() {
  static BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (!os::win::bcrypt() ||
        !BCRYPT_SUCCESS(api().BCryptOpenAlgorithmProvider(&h, BCRYPT_MD5_ALGORITHM, nullptr, 0)))
      return static_cast<BCRYPT_ALG_HANDLE>(nullptr);
    return h;
  }();
  return provider;
}

}  // namespace

Md5Digest::Md5Digest() : engine_(std::make_unique<Engine>()) {
  BCRYPT_ALG_HANDLE alg = md5Provider();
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

Md5Digest::~Md5Digest() = default;

void Md5Digest::update(const void* data, size_t len) {
  auto* p = static_cast<PUCHAR>(const_cast<void*>(data));
  while (ok_ && len > 0) {
    ULONG chunk = len > 0x40000000 ? 0x40000000 : static_cast<ULONG>(len);
    // CNG takes a non-const pointer and only reads through it.
    if (!BCRYPT_SUCCESS(api().BCryptHashData(engine_->hash, p, chunk, 0))) ok_ = false;
    p += chunk;
    len -= chunk;
  }
}

std::string Md5Digest::hex() {
  unsigned char md[16];
  if (!ok_ || !BCRYPT_SUCCESS(api().BCryptFinishHash(engine_->hash, md, sizeof md, 0))) {
    ok_ = false;
    return {};
  }
  ok_ = false;  // a finished digest takes no more input
  return hexDigits(md, sizeof md);
}

}  // namespace vmx
