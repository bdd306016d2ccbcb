// Serving on the loopback address: listening, and taking connections with a
// time limit, so that a server looks at its stop requests between waits
// (closing a listener does not wake a waiting accept everywhere).
#pragma once

#include <optional>
#include <span>
#include <string>

#include "os/socket.h"

namespace os {

// Listens on the loopback address of one family only; port 0 takes a free
// one (see localPort). While it listens the port is its own: a second
// listener on it fails.
std::optional<Socket> listenLoopback(IpFamily family, int port, std::string* error);

// The local port a socket is bound to; 0 when it cannot be read.
int localPort(const Socket& s);

// The family of the local address a socket is bound to; nothing when it
// cannot be read or is neither.
std::optional<IpFamily> localFamily(const Socket& s);

// Waits up to timeoutMs for a connection on any of the listeners (invalid
// ones are skipped) and accepts it; nothing when none came in time. The
// connection blocks on reads and writes.
std::optional<Socket> acceptWithin(std::span<const Socket> listeners, int timeoutMs);

}  // namespace os
