// The two steps of a connection that each platform's sockets take their own
// way: resolving a name, and one attempt on one address. What is made of
// them (the order, the errors kept) is the same everywhere.
#pragma once

#include <functional>
#include <string>

#include "os/loopback_order.h"

struct sockaddr;

namespace os {

// One connection attempt on address; errors begin with `where`.
LoopbackAttempt attemptAddress(const sockaddr* address, int length, const std::string& where);

// Calls visit with each address host:port resolves to for TCP, in the
// resolver's order, until visit returns true. False, with the reason in
// *error, when the name does not resolve.
bool forEachTcpAddress(const std::string& host, int port, std::string* error,
                       const std::function<bool(const sockaddr*, int)>& visit);

}  // namespace os
