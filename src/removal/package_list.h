// Parser of the reply of "pm list packages".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vmx {

// Names of the fields that begin with "package:", in the reply's order. The
// field "package:" alone gives an empty name, which is kept.
std::vector<std::string> parsePackageList(std::string_view reply);

// Index of the first screen whose list holds the store app, or -1.
int findStoreScreen(const std::vector<std::vector<std::string>>& packageList);

}  // namespace vmx
