#include "os/socket.h"
#include "os/socket_read.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>
#include <mutex>
#include <vector>

#include "os/windows/wide.h"

namespace os {

namespace {

static_assert(sizeof(SOCKET) <= sizeof(SocketHandle));

SOCKET sockOf(const Socket& s) {
  return static_cast<SOCKET>(s.handle());
}

// Winsock is started once for the whole process and never stopped: sockets
// may be in use on any thread until the process ends.
bool startWinsock(std::string* error) {
  static std::once_flag once;
  static int rc = 0;
  std::call_once(once, [] {
    WSADATA data;
    rc = WSAStartup(MAKEWORD(2, 2), &data);
  });
  if (rc != 0 && error) *error = win::errorText("WSAStartup", static_cast<DWORD>(rc));
  return rc == 0;
}

std::string wsaText(const std::string& what) {
  return win::errorText(what, static_cast<DWORD>(WSAGetLastError()));
}

struct AddrInfoFree {
  void operator()(ADDRINFOW* p) const { FreeAddrInfoW(p); }
};

}  // namespace

void Socket::reset() {
  if (fd_ != kNoSocket) {
    ::closesocket(static_cast<SOCKET>(fd_));
    fd_ = kNoSocket;
  }
}

std::optional<Socket> connectTcp(const std::string& host, int port, std::string* error) {
  if (!startWinsock(error)) return std::nullopt;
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
    // Not inherited: a helper process started meanwhile must not keep the
    // connection open after we close it.
    SOCKET raw = WSASocketW(a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0,
                            WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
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
    size_t chunk = data.size() - done;
    if (chunk > (1u << 30)) chunk = 1u << 30;
    int n = ::send(sockOf(s), data.data() + done, static_cast<int>(chunk), 0);
    if (n == SOCKET_ERROR) {
      if (error) *error = wsaText("send");
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

namespace detail {

long long recvSome(const Socket& s, char* buf, size_t max, std::string* error) {
  int n = ::recv(sockOf(s), buf, static_cast<int>(max), 0);
  if (n >= 0) return n;
  if (error) *error = wsaText("recv");
  return -1;
}

}  // namespace detail

}  // namespace os
