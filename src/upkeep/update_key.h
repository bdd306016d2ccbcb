// What this build carries for trusting updates: the publisher's public key
// (the build setting VMX_UPDATE_KEY_FILE) and its own release number
// (VMX_RELEASE).
#pragma once

#include <cstdint>

#include "upkeep/signature.h"

namespace vmx {

// The key that must have signed an update's release statement; null in a
// build without one, which takes an update on its checksum alone.
const P256PublicKey* updateKey();

// This build's release number; an update must name a greater one.
uint64_t runningRelease();

}  // namespace vmx
