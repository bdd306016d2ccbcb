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

// "java.lang.SecurityException: ...", "java.lang.IllegalArgumentException".
bool namesJavaLangException(std::string_view line) {
  constexpr std::string_view exception = "Exception";
  const std::string_view name = line.substr(0, line.find_first_of(": \t"));
  return startsWith(name, "java.lang.") && name.size() > exception.size() &&
         name.substr(name.size() - exception.size()) == exception;
}
}  // namespace

bool listingRefused(std::string_view reply) {
  return anyLine(reply, [](const std::string& line) {
    return startsWith(line, "Exception occurred while executing") || startsWith(line, "Error:") ||
           startsWith(line, "Failure [") || startsWith(line, "Security exception") ||
           startsWith(line, "cmd: ") || namesJavaLangException(line);
  });
}

bool uninstallSucceeded(std::string_view reply) {
  return anyLine(reply, [](const std::string& line) { return line == "Success"; });
}

bool enableSucceeded(std::string_view reply, std::string_view packageName) {
  const std::string expected = "Package " + std::string(packageName) + " new state: enabled";
  return anyLine(reply, [&](const std::string& line) { return line == expected; });
}

}  // namespace vmx
