#include "removal/package_name.h"

#include "term/print.h"
#include "ui/car_text.h"

namespace vmx {
namespace {
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
constexpr size_t kShownNameLimit = 80;
}  // namespace

bool isValidPackageName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  bool segmentStart = true;
  for (char c : name) {
    if (c == '.') {
      if (segmentStart) return false;  // leading dot or two dots in a row
      segmentStart = true;
    } else if (isNameChar(c)) {
      segmentStart = false;
    } else {
      return false;
    }
  }
  return !segmentStart;  // no trailing dot
}

std::string displayableName(std::string_view name) {
  std::string shown = displayableCarText(name, kShownNameLimit);
  // Titles show the name between brackets: a name such as "red" would make
  // them a colour tag that hides it and colours the rest. A blank in front
  // keeps it text.
  if (term::isColorTag(shown)) shown.insert(0, 1, ' ');
  return shown;
}

}  // namespace vmx
