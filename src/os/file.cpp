// What a file handle is on every platform: owned once, and read to the end
// through the platform's single read.
#include <utility>
#include <vector>

#include "os/files.h"

namespace os {

File::~File() {
  close();
}

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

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

std::optional<std::string> readWholeFile(const std::string& path) {
  File f = File::openRead(path);
  if (!f.isOpen()) return std::nullopt;
  return f.readRest();
}

}  // namespace os
