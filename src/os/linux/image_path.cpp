#include "os/posix/image_path.h"

#include <limits.h>
#include <unistd.h>

#include <vector>

namespace os {

// The kernel's link to the running image, absolute already.
std::optional<std::string> imagePath() {
  std::vector<char> buf(PATH_MAX);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return std::nullopt;
  return std::string(buf.data(), static_cast<size_t>(n));
}

}  // namespace os
