#include "os/self_path.h"

#include <vector>

#include "os/windows/wide.h"

namespace os {

// The loader's own record of the image is exact whatever argv[0] says (a
// start through PATH, a relative name, a short 8.3 name), so it is the one
// used.
void recordStartPath(const char*) {}

std::optional<std::string> selfExecutablePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::nullopt;
    if (n < buf.size()) return win::narrow(std::wstring_view(buf.data(), n));
    // Truncated: a long path (up to 32767 characters) needs more room.
    if (buf.size() >= 32768) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
}

}  // namespace os
