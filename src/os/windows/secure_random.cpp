#include "os/secure_random.h"

#include "os/windows/system_dlls.h"

namespace os {

bool secureRandomBytes(void* buf, size_t len) {
  const os::win::BCrypt* api = os::win::bcrypt();
  if (!api) return false;
  auto* p = static_cast<unsigned char*>(buf);
  while (len > 0) {
    ULONG chunk = len > 0x40000000 ? 0x40000000 : static_cast<ULONG>(len);
    if (!BCRYPT_SUCCESS(api->BCryptGenRandom(nullptr, p, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      return false;
    p += chunk;
    len -= chunk;
  }
  return true;
}

}  // namespace os
