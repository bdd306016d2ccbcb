#include "os/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <memory>

#include "os/address_attempt.h"
#include "os/loopback_address.h"
#include "os/loopback_order.h"
#include "os/tcp_resolve.h"
#include "os/windows/wide.h"
#include "os/windows/winsock.h"

namespace os {

namespace {

using win::sockOf;
using win::wsaText;

// One call moves at most this much: the counts are int.
constexpr size_t kMaxChunk = size_t{1} << 30;

// How Winsock says that a loopback address is not there: no IPv4 stack
// (the socket of the family is refused), or the address or its route gone.
AttemptFailure failureOf(int err) {
  switch (err) {
    case WSAECONNREFUSED:
      return AttemptFailure::refused;
    case WSAEAFNOSUPPORT:
    case WSAEPFNOSUPPORT:
    case WSAEPROTONOSUPPORT:
    case WSAEADDRNOTAVAIL:
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
      return AttemptFailure::addressMissing;
    default:
      return AttemptFailure::other;
  }
}

LoopbackAttempt failedAttempt(const std::string& what, int err) {
  LoopbackAttempt out;
  out.failure = failureOf(err);
  out.error = win::errorText(what, static_cast<DWORD>(err));
  return out;
}

}  // namespace

LoopbackAttempt attemptAddress(const sockaddr* address, int length, const std::string& where) {
  LoopbackAttempt out;
  if (!win::startWinsock(&out.error)) return out;
  SOCKET raw = win::newSocket(address->sa_family, SOCK_STREAM, IPPROTO_TCP);
  if (raw == INVALID_SOCKET) {
    const int err = WSAGetLastError();  // before the text is built
    return failedAttempt(where + ": socket", err);
  }
  Socket s(static_cast<SocketHandle>(raw));
  if (::connect(raw, address, length) != 0) return failedAttempt(where, WSAGetLastError());
  out.socket = std::move(s);
  return out;
}

LoopbackAttempt attemptLoopback(IpFamily family, int port) {
  LoopbackAddress address = loopbackAddress(family, port);
  return attemptAddress(
      address.get(), address.length,
      std::string("connect ") + loopbackName(family) + ":" + std::to_string(port));
}

bool forEachTcpAddress(const std::string& host, int port, std::string* error,
                       const std::function<bool(const sockaddr*, int)>& visit) {
  if (!win::startWinsock(error)) return false;
  const int rc = walkTcpAddresses(host, port, visit);
  if (rc != 0 && error) *error = win::errorText("resolve " + host, static_cast<DWORD>(rc));
  return rc == 0;
}

void Socket::reset() {
  if (fd_ != kNoSocket) {
    ::closesocket(static_cast<SOCKET>(fd_));
    fd_ = kNoSocket;
  }
}

bool sendAll(const Socket& s, std::string_view data, std::string* error) {
  size_t done = 0;
  while (done < data.size()) {
    const size_t chunk = std::min(data.size() - done, kMaxChunk);
    int n = ::send(sockOf(s), data.data() + done, static_cast<int>(chunk), 0);
    if (n == SOCKET_ERROR) {
      if (error) *error = wsaText("send");
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

long long recvSome(const Socket& s, char* buf, size_t max, std::string* error) {
  int n = ::recv(sockOf(s), buf, static_cast<int>(std::min(max, kMaxChunk)), 0);
  if (n >= 0) return n;
  if (error) *error = wsaText("recv");
  return -1;
}

bool setReceiveTimeout(const Socket& s, int seconds) {
  const DWORD ms = static_cast<DWORD>(seconds) * 1000;
  return setsockopt(sockOf(s), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms),
                    sizeof ms) == 0;
}

void closeWithReset(Socket s) {
  if (!s.valid()) return;
  linger l{};
  l.l_onoff = 1;
  l.l_linger = 0;
  setsockopt(sockOf(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
}

}  // namespace os
