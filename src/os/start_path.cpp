#include "os/start_path.h"

namespace os {

std::optional<std::string> absoluteStartPath(std::string_view start, std::string_view cwd) {
  if (start.empty()) return std::nullopt;
  if (start.front() == '/') return std::string(start);
  if (cwd.empty() || cwd.front() != '/') return std::nullopt;
  while (start.substr(0, 2) == "./") start.remove_prefix(2);
  std::string path(cwd);
  if (path.back() != '/') path.push_back('/');
  path += start;
  return path;
}

}  // namespace os
