#include "upkeep/md5.h"

#include <openssl/evp.h>

#include <vector>

#include "os/files.h"

namespace vmx {

void Md5Digest::CtxFree::operator()(evp_md_ctx_st* c) const {
  EVP_MD_CTX_free(c);
}

Md5Digest::Md5Digest() : ctx_(EVP_MD_CTX_new()) {
  ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) == 1;
}

Md5Digest::~Md5Digest() = default;

void Md5Digest::update(const void* data, size_t len) {
  if (ok_ && EVP_DigestUpdate(ctx_.get(), data, len) != 1) ok_ = false;
}

std::string Md5Digest::hex() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!ok_ || EVP_DigestFinal_ex(ctx_.get(), md, &len) != 1) {
    ok_ = false;
    return {};
  }
  ok_ = false;  // a finished digest takes no more input
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    out.push_back(kDigits[md[i] >> 4]);
    out.push_back(kDigits[md[i] & 0x0f]);
  }
  return out;
}

Md5FileResult md5OfFile(const std::string& path) {
  os::File f = os::File::openRead(path);
  if (!f.isOpen()) return {{}, Md5FileError::open};
  Md5Digest digest;
  std::vector<char> buf(64 * 1024);
  for (;;) {
    long long n = f.read(buf.data(), buf.size());
    if (n < 0) return {{}, Md5FileError::read};
    if (n == 0) break;
    digest.update(buf.data(), static_cast<size_t>(n));
  }
  std::string hex = digest.hex();
  if (hex.empty()) return {{}, Md5FileError::read};
  return {hex, Md5FileError::none};
}

bool isChecksumText(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) return false;
  }
  return true;
}

}  // namespace vmx
