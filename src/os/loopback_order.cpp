#include "os/loopback_order.h"

namespace os {

std::optional<IpFamily> loopbackAfter(IpFamily tried, AttemptFailure why) {
  // A refusal means the server is not running; anything but a missing
  // address is no reason to think it listens elsewhere either.
  if (tried == IpFamily::v4 && why == AttemptFailure::addressMissing) return IpFamily::v6;
  return std::nullopt;
}

const char* loopbackName(IpFamily family) {
  return family == IpFamily::v4 ? "127.0.0.1" : "[::1]";
}

std::optional<Socket> connectLoopback(int port, std::string* error) {
  std::string errors;
  for (std::optional<IpFamily> family = kFirstLoopback; family;) {
    LoopbackAttempt attempt = attemptLoopback(*family, port);
    if (attempt.socket) return std::move(attempt.socket);
    if (!errors.empty()) errors += "; ";
    errors += attempt.error;
    family = loopbackAfter(*family, attempt.failure);
  }
  if (error) *error = errors;
  return std::nullopt;
}

}  // namespace os
