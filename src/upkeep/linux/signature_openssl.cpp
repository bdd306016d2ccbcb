#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "upkeep/signature.h"

namespace vmx {

struct Sha256Digest::Engine {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine() { EVP_MD_CTX_free(ctx); }
};

Sha256Digest::Sha256Digest() : engine_(std::make_unique<Engine>()) {
  ok_ = engine_->ctx && EVP_DigestInit_ex(engine_->ctx, EVP_sha256(), nullptr) == 1;
}

Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::update(const void* data, size_t len) {
  if (ok_ && EVP_DigestUpdate(engine_->ctx, data, len) != 1) ok_ = false;
}

std::optional<Sha256Bytes> Sha256Digest::finish() {
  Sha256Bytes md{};
  unsigned int len = 0;
  const bool done =
      ok_ && EVP_DigestFinal_ex(engine_->ctx, md.data(), &len) == 1 && len == md.size();
  ok_ = false;  // a finished digest takes no more input
  if (!done) return std::nullopt;
  return md;
}

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// The key as a SubjectPublicKeyInfo: the fixed P-256 prefix, then the point.
// Decoding it checks that the point lies on the curve.
std::unique_ptr<EVP_PKEY, PkeyFree> p256Key(const P256PublicKey& point) {
  static constexpr unsigned char kPrefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                              0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                              0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};
  unsigned char spki[sizeof kPrefix + 65];
  std::copy(std::begin(kPrefix), std::end(kPrefix), spki);
  std::copy(point.begin(), point.end(), spki + sizeof kPrefix);
  const unsigned char* p = spki;
  std::unique_ptr<EVP_PKEY, PkeyFree> key(d2i_PUBKEY(nullptr, &p, sizeof spki));
  if (key && p != spki + sizeof spki) key.reset();
  return key;
}

}  // namespace

bool verifyP256Sha256(const P256PublicKey& key, std::string_view message,
                      const P256Signature& signature) {
  auto pkey = p256Key(key);
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) return false;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) != 1)
    return false;
  const std::string der = derEcdsaSignature(signature);
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(der.data()), der.size(),
                          reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

}  // namespace vmx
