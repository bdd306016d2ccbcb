#include "os/listen.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "os/loopback_address.h"
#include "os/posix/descriptors.h"
#include "os/posix/socket_setup.h"

namespace os {

namespace {

int fdOf(const Socket& s) {
  return static_cast<int>(s.handle());
}

int bindLoopback(int fd, IpFamily family, int port) {
  if (family == IpFamily::v6) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  }
  LoopbackAddress a = loopbackAddress(family, port);
  return ::bind(fd, a.get(), static_cast<socklen_t>(a.length));
}

}  // namespace

std::optional<Socket> listenLoopback(IpFamily family, int port, std::string* error) {
  Socket s(newSocket(family == IpFamily::v4 ? AF_INET : AF_INET6, SOCK_STREAM, 0));
  if (!s.valid()) {
    if (error) *error = std::string("socket: ") + std::strerror(errno);
    return std::nullopt;
  }
  // A port left in TIME_WAIT by an earlier server may be taken again; a
  // port with a live listener may not (that takes SO_REUSEPORT here).
  const int one = 1;
  ::setsockopt(fdOf(s), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Non-blocking, so that a connection gone between poll and accept makes
  // accept fail instead of wait.
  if (bindLoopback(fdOf(s), family, port) != 0 || ::listen(fdOf(s), 64) != 0 ||
      !setNonBlocking(fdOf(s))) {
    if (error) *error = "listen on port " + std::to_string(port) + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return s;
}

int localPort(const Socket& s) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (::getsockname(fdOf(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return 0;
}

std::optional<IpFamily> localFamily(const Socket& s) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (::getsockname(fdOf(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) return std::nullopt;
  if (a.ss_family == AF_INET) return IpFamily::v4;
  if (a.ss_family == AF_INET6) return IpFamily::v6;
  return std::nullopt;
}

std::optional<Socket> acceptWithin(std::span<const Socket> listeners, int timeoutMs) {
  std::vector<pollfd> wait;
  for (const Socket& l : listeners) {
    if (l.valid()) wait.push_back(pollfd{fdOf(l), POLLIN, 0});
  }
  if (wait.empty() || ::poll(wait.data(), wait.size(), timeoutMs) <= 0) return std::nullopt;
  for (const pollfd& p : wait) {
    if (!(p.revents & POLLIN)) continue;
    const int c = acceptConnection(p.fd);
    if (c >= 0) return Socket(c);
  }
  return std::nullopt;
}

}  // namespace os
