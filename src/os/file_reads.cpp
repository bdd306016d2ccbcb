// Reads built on each platform's single read of a file.
#include <vector>

#include "os/files.h"

namespace os {

std::optional<std::string> File::readRest() {
  std::string out;
  if (auto sz = size()) out.reserve(*sz);
  std::vector<char> buf(64 * 1024);
  for (;;) {
    long long n = read(buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    out.append(buf.data(), static_cast<size_t>(n));
  }
  return out;
}

}  // namespace os
