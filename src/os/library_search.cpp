#include "os/library_search.h"

namespace os {

std::optional<std::string> librarySearchPath(std::string_view dir, std::string_view inherited) {
  if (dir.empty() || dir.front() != '/' || dir.find_first_of(":;$") != std::string_view::npos)
    return std::nullopt;
  std::string value(dir);
  if (!inherited.empty()) {
    value += ':';
    value += inherited;
  }
  return value;
}

}  // namespace os
