#include "removal/pm_replies.h"

#include <string>

#include "shared/text.h"

namespace vmx {
namespace {
template <class Pred>
bool anyLine(std::string_view text, Pred pred) {
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    if (pred(trim(text.substr(begin, end - begin)))) return true;
    begin = end + 1;
  }
  return false;
}
}  // namespace

bool uninstallSucceeded(std::string_view reply) {
  return anyLine(reply, [](const std::string& line) { return line == "Success"; });
}

bool enableSucceeded(std::string_view reply, std::string_view packageName) {
  const std::string expected = "Package " + std::string(packageName) + " new state: enabled";
  return anyLine(reply, [&](const std::string& line) { return line == expected; });
}

}  // namespace vmx
