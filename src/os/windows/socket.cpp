#include "os/socket.h"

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

// One read: bytes read, 0 at orderly close, -1 on error.
int recvSome(const Socket& s, char* buf, size_t max, std::string* error) {
  int n = ::recv(sockOf(s), buf, static_cast<int>(max), 0);
  if (n >= 0) return n;
  if (error) *error = wsaText("recv");
  return -1;
}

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

bool recvExact(const Socket& s, size_t n, std::string* out, std::string* error) {
  size_t got = 0;
  char buf[4096];
  while (got < n) {
    size_t want = n - got < sizeof buf ? n - got : sizeof buf;
    int r = recvSome(s, buf, want, error);
    if (r < 0) return false;
    if (r == 0) {
      if (error) {
        *error = "connection closed after " + std::to_string(got) + " of " + std::to_string(n) +
                 " bytes";
      }
      return false;
    }
    out->append(buf, static_cast<size_t>(r));
    got += static_cast<size_t>(r);
  }
  return true;
}

bool recvToEnd(const Socket& s, std::string* out, std::string* error, size_t limit) {
  std::vector<char> buf(65536);
  size_t got = 0;
  for (;;) {
    int r = recvSome(s, buf.data(), buf.size(), error);
    if (r < 0) return false;
    if (r == 0) return true;
    if (static_cast<size_t>(r) > limit - got) {
      if (error) *error = "more than " + std::to_string(limit) + " bytes";
      return false;
    }
    out->append(buf.data(), static_cast<size_t>(r));
    got += static_cast<size_t>(r);
  }
}

}  // namespace os
