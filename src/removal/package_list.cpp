#include "removal/package_list.h"

#include "removal/package_name.h"
#include "shared/text.h"

namespace vmx {

std::vector<std::string> parsePackageList(std::string_view reply) {
  constexpr std::string_view prefix = "package:";
  std::vector<std::string> names;
  for (const std::string& field : splitFields(reply)) {
    std::string f = trim(field);
    if (startsWith(f, prefix)) names.push_back(trim(std::string_view(f).substr(prefix.size())));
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
