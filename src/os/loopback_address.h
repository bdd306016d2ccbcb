// The loopback address of a family at a port, as bind() and connect() take
// it. The records are the sockets interface's own, alike on every platform;
// the including file brings its platform's socket headers first
// (<netinet/in.h>, or <winsock2.h> and <ws2tcpip.h>), which declare them.
#pragma once

#include "os/socket.h"

namespace os {

struct LoopbackAddress {
  sockaddr_storage storage{};
  int length = 0;
  sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }
};

inline LoopbackAddress loopbackAddress(IpFamily family, int port) {
  LoopbackAddress out;
  const auto netPort = htons(static_cast<unsigned short>(port));
  if (family == IpFamily::v4) {
    auto* a = reinterpret_cast<sockaddr_in*>(&out.storage);
    a->sin_family = AF_INET;
    a->sin_port = netPort;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    out.length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in6*>(&out.storage);
    a->sin6_family = AF_INET6;
    a->sin6_port = netPort;
    a->sin6_addr = in6addr_loopback;
    out.length = sizeof *a;
  }
  return out;
}

}  // namespace os
