// Random bytes from the operating system's cryptographic generator.
#pragma once

#include <cstddef>

namespace os {

// False when the generator could not fill the whole buffer.
bool secureRandomBytes(void* buf, size_t len);

}  // namespace os
