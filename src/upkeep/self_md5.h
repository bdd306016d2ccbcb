// The checksum of the program's own executable file.
#pragma once

#include <string>
#include <utility>

namespace vmx {

// (checksum text, 0), or ("", 1) with gError 8002 (no own path), 8003
// (cannot open) or 8004 (cannot read).
std::pair<std::string, int> getSelfMD5();

}  // namespace vmx
