#include <memory>

#include "upkeep/md5.h"
#include "upkeep/windows/cng_hash.h"

namespace vmx {
namespace {

BCRYPT_ALG_HANDLE md5Provider() {
  static const BCRYPT_ALG_HANDLE provider = openCngProvider(BCRYPT_MD5_ALGORITHM);
  return provider;
}

}  // namespace

struct Md5Digest::Engine : CngHash {
  using CngHash::CngHash;
};

Md5Digest::Md5Digest() : engine_(std::make_unique<Engine>(md5Provider())), ok_(engine_->ok()) {}

Md5Digest::~Md5Digest() = default;

void Md5Digest::update(const void* data, size_t len) {
  if (ok_) ok_ = engine_->update(data, len);
}

std::string Md5Digest::hex() {
  unsigned char md[16];
  const bool done = ok_ && engine_->finish(md, sizeof md);
  ok_ = false;  // a finished digest takes no more input
  return done ? hexDigits(md, sizeof md) : std::string();
}

}  // namespace vmx
