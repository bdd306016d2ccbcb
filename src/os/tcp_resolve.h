// Walking the addresses a name resolves to for TCP, by the sockets
// interface's resolver, alike on every platform; the including file brings
// its platform's socket headers first (<netdb.h>, or <winsock2.h> and
// <ws2tcpip.h>), which declare it.
#pragma once

#include <memory>
#include <string>

namespace os {

// Calls visit(address, length) with each address host:port resolves to, in
// the resolver's order, until it returns true. Returns the resolver's code
// (0: resolved).
template <class Visit>
int walkTcpAddresses(const std::string& host, int port, Visit&& visit) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* raw = nullptr;
  const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &raw);
  if (rc != 0) return rc;
  struct Free {
    void operator()(addrinfo* p) const { freeaddrinfo(p); }
  };
  std::unique_ptr<addrinfo, Free> list(raw);
  for (addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
    if (visit(a->ai_addr, static_cast<int>(a->ai_addrlen))) break;
  }
  return 0;
}

}  // namespace os
