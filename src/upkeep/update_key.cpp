// Kept apart from its callers: whether a build has a key is known here
// alone, so the checks that use it are built into every program.
#include "upkeep/update_key.h"

#include <string_view>

#ifndef VMX_UPDATE_KEY
#define VMX_UPDATE_KEY ""
#endif
#ifndef VMX_RELEASE
#define VMX_RELEASE 0
#endif

namespace vmx {
namespace {

constexpr std::string_view kKeyHex = VMX_UPDATE_KEY;
static_assert(kKeyHex.empty() || kKeyHex.size() == 130, "the key is a P-256 point of 65 bytes");

constexpr unsigned char nibble(char c) {
  return static_cast<unsigned char>(c <= '9' ? c - '0' : c - 'a' + 10);
}

constexpr P256PublicKey keyPoint() {
  P256PublicKey key{};
  for (size_t i = 0; i < key.size() && 2 * i + 1 < kKeyHex.size(); ++i) {
    key[i] = static_cast<unsigned char>(nibble(kKeyHex[2 * i]) << 4 | nibble(kKeyHex[2 * i + 1]));
  }
  return key;
}

constexpr P256PublicKey kKey = keyPoint();

}  // namespace

const P256PublicKey* updateKey() {
  return kKeyHex.empty() ? nullptr : &kKey;
}

uint64_t runningRelease() {
  return VMX_RELEASE;
}

}  // namespace vmx
