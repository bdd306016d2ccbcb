// The name of a table case in test output, from its title:
// "classic, rear only" -> "ClassicRearOnly".
#pragma once

#include <cctype>
#include <string>

namespace vmx::testing {

inline std::string caseName(const std::string& title) {
  std::string name;
  bool upper = true;
  for (unsigned char c : title) {
    if (!std::isalnum(c)) {
      upper = true;
      continue;
    }
    name += static_cast<char>(upper ? std::toupper(c) : c);
    upper = false;
  }
  return name;
}

}  // namespace vmx::testing
