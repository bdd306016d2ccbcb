// SHA-256 digests and ECDSA P-256 signature checks, both by the host's own
// crypto library (OpenSSL, CNG or the macOS system), in the platform folders.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "upkeep/release_statement.h"

namespace vmx {

// An uncompressed P-256 point: 0x04, then X and Y of 32 bytes each.
using P256PublicKey = std::array<unsigned char, 65>;

class Sha256Digest {
 public:
  Sha256Digest();
  ~Sha256Digest();
  Sha256Digest(const Sha256Digest&) = delete;
  Sha256Digest& operator=(const Sha256Digest&) = delete;

  // False once the digest engine has failed or the digest was finished.
  bool ok() const { return ok_; }
  void update(const void* data, size_t len);
  // Ends the digest; nothing when it failed.
  std::optional<Sha256Bytes> finish();

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
  bool ok_ = false;
};

// True only when `signature` is a valid ECDSA signature with SHA-256 over
// `message` by `key`; false for anything else, a point off the curve or a
// failing library included.
bool verifyP256Sha256(const P256PublicKey& key, std::string_view message,
                      const P256Signature& signature);

// The X9.62 DER form of r and s (a SEQUENCE of two INTEGERs), which OpenSSL
// and the macOS system take where CNG takes r and s as they are.
std::string derEcdsaSignature(const P256Signature& signature);

}  // namespace vmx
