// Update keys made at test time with OpenSSL, and statements signed with
// them, as a publisher makes them: for the tests that need a signature over
// bytes of their own choosing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "upkeep/release_statement.h"
#include "upkeep/signature.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace vmxtest {

class TestKey {
 public:
  // A new P-256 key pair.
  static TestKey generate();
  // The private key in a PEM file (scripts/package new-key's update-key.pem).
  static std::optional<TestKey> load(const std::string& pemPath);

  vmx::P256PublicKey point() const;
  // ECDSA with SHA-256 over `message`, as r and s.
  vmx::P256Signature sign(std::string_view message) const;

 private:
  explicit TestKey(EVP_PKEY* key);
  std::shared_ptr<EVP_PKEY> key_;
};

// SHA-256 by OpenSSL, apart from the program's own digest.
vmx::Sha256Bytes sha256Of(std::string_view bytes);

// The whole statement for `installer` as the installer of `host` at
// `release`, signed by `key`.
std::string statementFor(const TestKey& key, const std::string& host, uint64_t release,
                         const std::string& installer);

}  // namespace vmxtest
