// The socket calls under LoopbackListener, one implementation per platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vmxtest::loopback {

using Sock = std::intptr_t;
constexpr Sock kNoSock = -1;

// Keeps the system's sockets usable while it lives (Winsock's start).
struct Sockets {
  Sockets();
  ~Sockets();
  Sockets(const Sockets&) = delete;
  Sockets& operator=(const Sockets&) = delete;
};

// Listens on a free port of the IPv4 loopback address; *port is that port.
Sock listenOnFreePort(int* port);
// Waits for a connection; kNoSock once the listener is closed.
Sock acceptOne(Sock listener);
// Closes a listener so that an accept waiting on it returns.
void closeListener(Sock listener);
// Bytes read, 0 at the peer's close, negative on error.
long receive(Sock s, char* buf, size_t max);
// false once the peer is gone; never raises a signal.
bool sendAll(Sock s, const char* p, size_t n);
void close(Sock s);

}  // namespace vmxtest::loopback
