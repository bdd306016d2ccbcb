#include "os/posix/image_path.h"

#include <mach-o/dyld.h>

#include <cstdint>
#include <vector>

namespace os {

// The loader keeps the path the image was executed by, which may be
// relative to the working directory and may be a symbolic link.
std::optional<std::string> imagePath() {
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);  // only says how much room it needs
  std::vector<char> buf(size + 1);
  if (_NSGetExecutablePath(buf.data(), &size) != 0) return std::nullopt;
  const std::optional<std::string> cwd = currentDirectory();
  return resolvedImagePath(buf.data(), cwd ? *cwd : std::string());
}

}  // namespace os
