#include <CommonCrypto/CommonDigest.h>

#include <algorithm>
#include <memory>

#include "upkeep/md5.h"

// The published checksums are MD5: the system marks the calls deprecated as
// a weak hash, but here they only name a build, they guard nothing.
#pragma clang diagnostic ignored "-Wdeprecated-declarations"

namespace vmx {

struct Md5Digest::Engine {
  CC_MD5_CTX ctx;
};

Md5Digest::Md5Digest() : engine_(std::make_unique<Engine>()) {
  ok_ = CC_MD5_Init(&engine_->ctx) == 1;
}

Md5Digest::~Md5Digest() = default;

void Md5Digest::update(const void* data, size_t len) {
  // The length is 32 bits wide here.
  const auto* p = static_cast<const unsigned char*>(data);
  while (ok_ && len > 0) {
    const CC_LONG chunk = static_cast<CC_LONG>(std::min<size_t>(len, 1u << 30));
    if (CC_MD5_Update(&engine_->ctx, p, chunk) != 1) ok_ = false;
    p += chunk;
    len -= chunk;
  }
}

std::string Md5Digest::hex() {
  unsigned char md[CC_MD5_DIGEST_LENGTH];
  if (!ok_ || CC_MD5_Final(md, &engine_->ctx) != 1) {
    ok_ = false;
    return {};
  }
  ok_ = false;  // a finished digest takes no more input
  return hexDigits(md, sizeof md);
}

}  // namespace vmx
