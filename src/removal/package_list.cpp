#include "removal/package_list.h"

#include "removal/package_name.h"

namespace vmx {
namespace {
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

std::optional<std::vector<std::string>> parsePackageList(std::string_view reply) {
  constexpr std::string_view prefix = "package:";
  std::vector<std::string> names;
  // Fields are runs of non-white-space, so a field and the rest after its
  // prefix are already trimmed; views avoid a copy per field.
  size_t i = 0;
  while (i < reply.size()) {
    while (i < reply.size() && isSpace(reply[i])) ++i;
    const size_t begin = i;
    while (i < reply.size() && !isSpace(reply[i])) ++i;
    const std::string_view field = reply.substr(begin, i - begin);
    if (field.substr(0, prefix.size()) != prefix) continue;
    if (names.size() == kMaxListedPackages) return std::nullopt;
    names.emplace_back(field.substr(prefix.size()));
  }
  return names;
}

int findStoreScreen(const std::vector<std::vector<std::string>>& packageList) {
  for (size_t k = 0; k < packageList.size(); ++k) {
    for (const std::string& name : packageList[k]) {
      if (name == kStoreApp) return static_cast<int>(k);
    }
  }
  return -1;
}

}  // namespace vmx
