// One running CNG hash (bcrypt.dll from System32), as the digests of this
// folder use it; nothing is hashed where the DLL or the algorithm is missing.
#pragma once

#include <cstddef>
#include <vector>

#include "os/windows/system_dlls.h"

namespace vmx {

// bcrypt.dll's entries; only where os::win::bcrypt() loaded.
inline const os::win::BCrypt& cng() {
  return *os::win::bcrypt();
}

// An algorithm provider (BCRYPT_MD5_ALGORITHM, ...), or null where there is
// none. Opening one is costly: keep it for the process.
BCRYPT_ALG_HANDLE openCngProvider(LPCWSTR algorithm);

class CngHash {
 public:
  // A hash of the provider's algorithm; not ok() when alg is null or CNG
  // refuses.
  explicit CngHash(BCRYPT_ALG_HANDLE alg);
  CngHash(const CngHash&) = delete;
  CngHash& operator=(const CngHash&) = delete;
  ~CngHash();

  bool ok() const { return hash_ != nullptr; }
  // False once CNG fails.
  bool update(const void* data, size_t len);
  // The digest into out (size bytes, the algorithm's length); false when
  // CNG fails. The hash takes no more input after it.
  bool finish(unsigned char* out, ULONG size);

 private:
  BCRYPT_HASH_HANDLE hash_ = nullptr;
  std::vector<unsigned char> object_;
};

}  // namespace vmx
