#include "os/secure_random.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>

namespace os {

bool secureRandomBytes(void* buf, size_t len) {
  auto* p = static_cast<unsigned char*>(buf);
  while (len > 0) {
    ULONG chunk = len > 0x40000000 ? 0x40000000 : static_cast<ULONG>(len);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, p, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      return false;
    p += chunk;
    len -= chunk;
  }
  return true;
}

}  // namespace os
