#include "os/address_attempt.h"
#include "os/socket.h"

namespace os {

std::optional<Socket> connectTcp(const std::string& host, int port, std::string* error) {
  const std::string where = "connect " + host + ":" + std::to_string(port);
  std::string last = "no address for " + host;
  std::optional<Socket> connected;
  std::string unresolved;
  const bool resolved =
      forEachTcpAddress(host, port, &unresolved, [&](const sockaddr* address, int length) {
        LoopbackAttempt attempt = attemptAddress(address, length, where);
        if (attempt.socket) {
          connected = std::move(attempt.socket);
          return true;
        }
        last = attempt.error;
        return false;
      });
  if (!resolved) {
    if (error) *error = unresolved;
    return std::nullopt;
  }
  if (!connected && error) *error = last;
  return connected;
}

}  // namespace os
