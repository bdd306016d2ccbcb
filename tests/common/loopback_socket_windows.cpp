#include <winsock2.h>

#include "loopback_socket.h"

namespace vmxtest::loopback {

Sockets::Sockets() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}

Sockets::~Sockets() {
  WSACleanup();
}

Sock listenOnFreePort(int* port) {
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(s, 4);
  int len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return Sock(s);
}

Sock acceptOne(Sock listener) {
  const SOCKET c = ::accept(SOCKET(listener), nullptr, nullptr);
  return c == INVALID_SOCKET ? kNoSock : Sock(c);
}

void closeListener(Sock listener) {
  ::closesocket(SOCKET(listener));
}

long receive(Sock s, char* buf, size_t max) {
  return ::recv(SOCKET(s), buf, int(max), 0);
}

bool sendAll(Sock s, const char* p, size_t n) {
  while (n > 0) {
    const int w = ::send(SOCKET(s), p, int(n), 0);
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

void close(Sock s) {
  ::closesocket(SOCKET(s));
}

}  // namespace vmxtest::loopback
