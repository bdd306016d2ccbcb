// Parser of the reply of "pm list packages".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vmx {

// The most names taken from one screen's listing. An honest screen lists a
// few hundred; a car that lists more is not believed, and its names are not
// held (three screens of millions of names would exhaust the memory).
inline constexpr size_t kMaxListedPackages = 20000;

// Names of the fields that begin with "package:", in the reply's order. The
// field "package:" alone gives an empty name, which is kept. Nothing when the
// reply holds more than kMaxListedPackages such fields.
std::optional<std::vector<std::string>> parsePackageList(std::string_view reply);

// Index of the first screen whose list holds the store app, or -1.
int findStoreScreen(const std::vector<std::vector<std::string>>& packageList);

}  // namespace vmx
