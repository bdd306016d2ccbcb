#include "os/listen.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <vector>

#include "os/loopback_address.h"
#include "os/windows/wide.h"
#include "os/windows/winsock.h"

namespace os {

namespace {

using win::sockOf;

int bindLoopback(SOCKET s, IpFamily family, int port) {
  if (family == IpFamily::v6) {
    const DWORD only = 1;
    setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&only), sizeof only);
  }
  LoopbackAddress a = loopbackAddress(family, port);
  return bind(s, a.get(), a.length);
}

bool setNonBlocking(SOCKET s, bool on) {
  u_long mode = on ? 1 : 0;
  return ioctlsocket(s, FIONBIO, &mode) == 0;
}

}  // namespace

std::optional<Socket> listenLoopback(IpFamily family, int port, std::string* error) {
  if (!win::startWinsock(error)) return std::nullopt;
  Socket s(static_cast<SocketHandle>(
      win::newSocket(family == IpFamily::v4 ? AF_INET : AF_INET6, SOCK_STREAM, IPPROTO_TCP)));
  if (!s.valid()) {  // INVALID_SOCKET is kNoSocket
    if (error) *error = win::wsaText("socket");
    return std::nullopt;
  }
  // Windows lets a second listener share a port with SO_REUSEADDR; this
  // one keeps it for itself.
  const BOOL one = TRUE;
  setsockopt(sockOf(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one),
             sizeof one);
  // Non-blocking, so that a connection gone between poll and accept makes
  // accept fail instead of wait.
  if (bindLoopback(sockOf(s), family, port) != 0 || listen(sockOf(s), 64) != 0 ||
      !setNonBlocking(sockOf(s), true)) {
    if (error) *error = win::wsaText("listen on port " + std::to_string(port));
    return std::nullopt;
  }
  return s;
}

int localPort(const Socket& s) {
  sockaddr_storage a{};
  int len = sizeof a;
  if (getsockname(sockOf(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return 0;
}

std::optional<IpFamily> localFamily(const Socket& s) {
  sockaddr_storage a{};
  int len = sizeof a;
  if (getsockname(sockOf(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) return std::nullopt;
  if (a.ss_family == AF_INET) return IpFamily::v4;
  if (a.ss_family == AF_INET6) return IpFamily::v6;
  return std::nullopt;
}

std::optional<Socket> acceptWithin(std::span<const Socket> listeners, int timeoutMs) {
  std::vector<WSAPOLLFD> wait;
  for (const Socket& l : listeners) {
    if (l.valid()) wait.push_back(WSAPOLLFD{sockOf(l), POLLRDNORM, 0});
  }
  if (wait.empty() || WSAPoll(wait.data(), static_cast<ULONG>(wait.size()), timeoutMs) <= 0)
    return std::nullopt;
  for (const WSAPOLLFD& p : wait) {
    if (!(p.revents & POLLRDNORM)) continue;
    Socket c(static_cast<SocketHandle>(accept(p.fd, nullptr, nullptr)));
    if (!c.valid()) continue;
    // What is accepted takes the listener's properties: it must block, and
    // stay out of processes started later.
    SetHandleInformation(reinterpret_cast<HANDLE>(sockOf(c)), HANDLE_FLAG_INHERIT, 0);
    if (setNonBlocking(sockOf(c), false)) return c;
  }
  return std::nullopt;
}

}  // namespace os
