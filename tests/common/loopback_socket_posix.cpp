#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "loopback_socket.h"

namespace vmxtest::loopback {

Sockets::Sockets() = default;
Sockets::~Sockets() = default;

Sock listenOnFreePort(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(fd, 4);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

Sock acceptOne(Sock listener) {
  const int c = ::accept4(int(listener), nullptr, nullptr, SOCK_CLOEXEC);
  return c < 0 ? kNoSock : c;
}

void closeListener(Sock listener) {
  // Closing alone leaves an accept in another thread waiting.
  ::shutdown(int(listener), SHUT_RDWR);
  ::close(int(listener));
}

long receive(Sock s, char* buf, size_t max) {
  return ::recv(int(s), buf, max, 0);
}

bool sendAll(Sock s, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(int(s), p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

void close(Sock s) {
  ::close(int(s));
}

}  // namespace vmxtest::loopback
