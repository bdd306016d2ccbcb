#include "os/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <memory>

#include "os/loopback_address.h"
#include "os/loopback_order.h"
#include "os/windows/wide.h"
#include "os/windows/winsock.h"

namespace os {

namespace {

using win::sockOf;
using win::wsaText;

struct AddrInfoFree {
  void operator()(ADDRINFOW* p) const { FreeAddrInfoW(p); }
};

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

LoopbackAttempt attemptLoopback(IpFamily family, int port) {
  LoopbackAttempt out;
  if (!win::startWinsock(&out.error)) return out;
  const std::string where =
      std::string("connect ") + loopbackName(family) + ":" + std::to_string(port);
  LoopbackAddress address = loopbackAddress(family, port);
  SOCKET raw = win::newSocket(address.storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
  if (raw == INVALID_SOCKET) {
    const int err = WSAGetLastError();  // before the text is built
    return failedAttempt(where + ": socket", err);
  }
  Socket s(static_cast<SocketHandle>(raw));
  if (::connect(raw, address.get(), address.length) != 0) {
    return failedAttempt(where, WSAGetLastError());
  }
  out.socket = std::move(s);
  return out;
}

void Socket::reset() {
  if (fd_ != kNoSocket) {
    ::closesocket(static_cast<SOCKET>(fd_));
    fd_ = kNoSocket;
  }
}

std::optional<Socket> connectTcp(const std::string& host, int port, std::string* error) {
  if (!win::startWinsock(error)) return std::nullopt;
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  ADDRINFOW* raw = nullptr;
  const std::string service = std::to_string(port);
  int rc = GetAddrInfoW(win::widen(host).c_str(), win::widen(service).c_str(), &hints, &raw);
  if (rc != 0) {
    if (error) *error = win::errorText("resolve " + host, static_cast<DWORD>(rc));
    return std::nullopt;
  }
  std::unique_ptr<ADDRINFOW, AddrInfoFree> list(raw);
  std::string last = "no address for " + host;
  for (ADDRINFOW* a = list.get(); a != nullptr; a = a->ai_next) {
    SOCKET raw = win::newSocket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (raw == INVALID_SOCKET) {
      last = wsaText("socket");
      continue;
    }
    Socket s(static_cast<SocketHandle>(raw));
    if (::connect(raw, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) return s;
    last = wsaText("connect " + host + ":" + service);
  }
  if (error) *error = last;
  return std::nullopt;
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
