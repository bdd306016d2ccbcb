// What every Winsock call of this layer stands on.
#pragma once

#include <winsock2.h>

#include <string>

#include "os/socket.h"

namespace os::win {

static_assert(sizeof(SOCKET) <= sizeof(SocketHandle));

inline SOCKET sockOf(const Socket& s) {
  return static_cast<SOCKET>(s.handle());
}

// Winsock is started once for the whole process and never stopped: sockets
// may be in use on any thread until the process ends.
bool startWinsock(std::string* error);

// A socket that no process started later inherits; INVALID_SOCKET with the
// reason in WSAGetLastError.
SOCKET newSocket(int family, int type, int protocol);

// "what: <system message> (code)" for the thread's last Winsock error.
std::string wsaText(const std::string& what);

}  // namespace os::win
