#include "term/posix/terminal_input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "term/key_bytes.h"

namespace term {
namespace {

// How long the rest of an escape sequence may take before a lone escape
// counts as the Escape key.
constexpr std::chrono::milliseconds kEscapeDelay{25};

}  // namespace

int TerminalInput::timeoutMs(bool block) const {
  if (!block) return 0;
  if (pending_.empty()) return -1;
  auto left = kEscapeDelay - (std::chrono::steady_clock::now() - lastByte_);
  return int(std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

bool TerminalInput::read() {
  char buf[256];
  ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n > 0) {
    pending_.append(buf, size_t(n));
    lastByte_ = std::chrono::steady_clock::now();
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

std::vector<KeyEvent> TerminalInput::takeKeys(bool gone) {
  if (pending_.empty()) return {};
  bool final = gone || std::chrono::steady_clock::now() - lastByte_ >= kEscapeDelay;
  KeyBytes decoded = decodeKeyBytes(pending_, final);
  pending_.erase(0, decoded.used);
  return std::move(decoded.keys);
}

}  // namespace term
