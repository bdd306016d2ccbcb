// Decides from a package's signature whether it belongs to the store.
#pragma once

#include <string_view>

namespace vmx {

enum class Verdict { remove, keep, supportMismatch };

// Remove only what is signed exactly like the store app. The support app
// signed otherwise is a mismatch that stops the run. An empty master
// signature never matches anything.
Verdict crossCheck(std::string_view packageName, std::string_view signature,
                   std::string_view masterSign);

}  // namespace vmx
