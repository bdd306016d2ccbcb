#include <openssl/evp.h>

#include <memory>

#include "upkeep/md5.h"

namespace vmx {

struct Md5Digest::Engine {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine() { EVP_MD_CTX_free(ctx); }
};

Md5Digest::Md5Digest() : engine_(std::make_unique<Engine>()) {
  ok_ = engine_->ctx && EVP_DigestInit_ex(engine_->ctx, EVP_md5(), nullptr) == 1;
}

Md5Digest::~Md5Digest() = default;

void Md5Digest::update(const void* data, size_t len) {
  if (ok_ && EVP_DigestUpdate(engine_->ctx, data, len) != 1) ok_ = false;
}

std::string Md5Digest::hex() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!ok_ || EVP_DigestFinal_ex(engine_->ctx, md, &len) != 1) {
    ok_ = false;
    return {};
  }
  ok_ = false;  // a finished digest takes no more input
  return hexDigits(md, len);
}

}  // namespace vmx
