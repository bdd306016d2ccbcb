// Reads string capabilities of the current terminal's description. Kept
// apart because <term.h> defines names that clash with this toolkit's.
#pragma once

#include <string>

namespace terminfo_caps {

// Empty when the terminal has no such capability.
std::string stringCapability(const char* name);

}  // namespace terminfo_caps
