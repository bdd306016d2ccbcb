#include "os/secure_random.h"

// macOS's <sys/random.h> leans on <sys/types.h> without including it.
#include <sys/types.h>

#include <sys/random.h>  // getentropy on macOS
#include <unistd.h>      // getentropy on Linux

#include <algorithm>

namespace os {

// getentropy exists on Linux (glibc 2.25 on) and on macOS alike; it hands
// out at most 256 bytes a call.
bool secureRandomBytes(void* buf, size_t len) {
  auto* p = static_cast<unsigned char*>(buf);
  while (len > 0) {
    size_t chunk = std::min<size_t>(len, 256);
    if (getentropy(p, chunk) != 0) return false;
    p += chunk;
    len -= chunk;
  }
  return true;
}

}  // namespace os
