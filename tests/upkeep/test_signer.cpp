#include "test_signer.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <stdexcept>

namespace vmxtest {

TestKey::TestKey(EVP_PKEY* key) : key_(key, EVP_PKEY_free) {
  if (!key) throw std::runtime_error("no key from OpenSSL");
}

TestKey TestKey::generate() {
  return TestKey(EVP_EC_gen("P-256"));
}

std::optional<TestKey> TestKey::load(const std::string& pemPath) {
  FILE* f = std::fopen(pemPath.c_str(), "r");
  if (!f) return std::nullopt;
  EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (!key) return std::nullopt;
  return TestKey(key);
}

vmx::P256PublicKey TestKey::point() const {
  // The SubjectPublicKeyInfo ends with the uncompressed point.
  unsigned char* der = nullptr;
  const int len = i2d_PUBKEY(key_.get(), &der);
  vmx::P256PublicKey out{};
  if (len >= 65) std::copy(der + len - 65, der + len, out.begin());
  OPENSSL_free(der);
  return out;
}

vmx::P256Signature TestKey::sign(std::string_view message) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char der[80];
  size_t derLen = sizeof der;
  const bool signedOk =
      ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key_.get()) == 1 &&
      EVP_DigestSign(ctx, der, &derLen, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  if (!signedOk) throw std::runtime_error("OpenSSL did not sign");
  const unsigned char* p = der;
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(derLen));
  if (!sig) throw std::runtime_error("OpenSSL's signature unreadable");
  vmx::P256Signature out{};
  BN_bn2binpad(ECDSA_SIG_get0_r(sig), out.data(), 32);
  BN_bn2binpad(ECDSA_SIG_get0_s(sig), out.data() + 32, 32);
  ECDSA_SIG_free(sig);
  return out;
}

vmx::Sha256Bytes sha256Of(std::string_view bytes) {
  vmx::Sha256Bytes out{};
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, EVP_sha256(), nullptr);
  return out;
}

std::string statementFor(const TestKey& key, const std::string& host, uint64_t release,
                         const std::string& installer) {
  vmx::ReleaseStatement s;
  s.host = host;
  s.release = release;
  s.size = installer.size();
  s.sha256 = sha256Of(installer);
  s.signedText = vmx::releaseStatementSignedText(s.host, s.release, s.size, s.sha256);
  s.signature = key.sign(s.signedText);
  return vmx::releaseStatementText(s);
}

}  // namespace vmxtest
