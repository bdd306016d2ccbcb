#include "upkeep/md5.h"

#include <vector>

#include "os/files.h"

namespace vmx {

Md5FileResult md5OfFile(const std::string& path) {
  os::File f = os::File::openRead(path);
  if (!f.isOpen()) return {{}, Md5FileError::open};
  Md5Digest digest;
  std::vector<char> buf(64 * 1024);
  for (;;) {
    long long n = f.read(buf.data(), buf.size());
    if (n < 0) return {{}, Md5FileError::read};
    if (n == 0) break;
    digest.update(buf.data(), static_cast<size_t>(n));
  }
  std::string hex = digest.hex();
  if (hex.empty()) return {{}, Md5FileError::read};
  return {hex, Md5FileError::none};
}

std::string hexDigits(const unsigned char* bytes, size_t len) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (size_t i = 0; i < len; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0f]);
  }
  return out;
}

bool isChecksumText(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) return false;
  }
  return true;
}

}  // namespace vmx
