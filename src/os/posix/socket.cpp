#include "os/socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "os/address_attempt.h"
#include "os/loopback_address.h"
#include "os/loopback_order.h"
#include "os/posix/socket_setup.h"
#include "os/tcp_resolve.h"

namespace os {

namespace {

int fdOf(const Socket& s) {
  return static_cast<int>(s.handle());
}

std::string errnoText(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

std::string errnoText(const std::string& what, int err) {
  return what + ": " + std::strerror(err);
}

// connect() that survives a signal: an interrupted connect goes on in the
// background, so wait for it and take its outcome instead of calling again.
int connectInterruptible(int fd, const sockaddr* addr, socklen_t len) {
  if (::connect(fd, addr, len) == 0) return 0;
  if (errno != EINTR) return -1;
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    int r = ::poll(&p, 1, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    int err = 0;
    socklen_t errLen = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen) != 0) return -1;
    if (err == 0) return 0;
    errno = err;
    return -1;
  }
}

// How the system says that a loopback address is not there: no IPv4 at all,
// or no 127.0.0.1 on the loopback interface (Linux: no route to it).
AttemptFailure failureOf(int err) {
  switch (err) {
    case ECONNREFUSED:
      return AttemptFailure::refused;
    case EAFNOSUPPORT:
    case EPFNOSUPPORT:
    case EPROTONOSUPPORT:
    case EADDRNOTAVAIL:
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
      return AttemptFailure::addressMissing;
    default:
      return AttemptFailure::other;
  }
}

LoopbackAttempt failedAttempt(const std::string& what, int err) {
  LoopbackAttempt out;
  out.failure = failureOf(err);
  out.error = errnoText(what, err);
  return out;
}

}  // namespace

LoopbackAttempt attemptAddress(const sockaddr* address, int length, const std::string& where) {
  Socket s(newSocket(address->sa_family, SOCK_STREAM, 0));
  if (!s.valid()) {
    const int err = errno;  // before the text is built
    return failedAttempt(where + ": socket", err);
  }
  if (connectInterruptible(fdOf(s), address, static_cast<socklen_t>(length)) != 0) {
    return failedAttempt(where, errno);
  }
  LoopbackAttempt out;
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
  const int rc = walkTcpAddresses(host, port, visit);
  if (rc != 0 && error) *error = "resolve " + host + ": " + gai_strerror(rc);
  return rc == 0;
}

void Socket::reset() {
  if (fd_ != kNoSocket) {
    // close() is not retried on EINTR: on Linux the descriptor is gone either way.
    ::close(static_cast<int>(fd_));
    fd_ = kNoSocket;
  }
}

bool sendAll(const Socket& s, std::string_view data, std::string* error) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fdOf(s), data.data() + done, data.size() - done, kSendFlags);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = errnoText("send");
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

long long recvSome(const Socket& s, char* buf, size_t max, std::string* error) {
  for (;;) {
    ssize_t n = ::recv(fdOf(s), buf, max, 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (error) *error = errnoText("recv");
    return -1;
  }
}

bool setReceiveTimeout(const Socket& s, int seconds) {
  timeval tv{};
  tv.tv_sec = seconds;
  return ::setsockopt(fdOf(s), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

void closeWithReset(Socket s) {
  if (!s.valid()) return;
  linger l{};
  l.l_onoff = 1;
  l.l_linger = 0;
  ::setsockopt(fdOf(s), SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

}  // namespace os
