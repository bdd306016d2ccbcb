#include "platform.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace carsim::sys {

namespace {

volatile sig_atomic_t gStopSignal = 0;

void onStopSignal(int) {
  gStopSignal = 1;
}

int fdOf(Sock s) {
  return static_cast<int>(s);
}

}  // namespace

Sock listenLoopback(bool v6, int port, std::string* error) {
  int family = v6 ? AF_INET6 : AF_INET;
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return kNoSock;
  }
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  int rc;
  if (family == AF_INET) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    a.sin6_addr = in6addr_loopback;
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (rc != 0 || ::listen(fd, 64) != 0) {
    *error = "listen on port " + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd);
    return kNoSock;
  }
  return fd;
}

Sock acceptAny(const Sock* listeners, size_t n, int timeoutMs) {
  pollfd p[2];
  nfds_t count = 0;
  for (size_t i = 0; i < n && count < 2; ++i) {
    if (listeners[i] != kNoSock) p[count++] = pollfd{fdOf(listeners[i]), POLLIN, 0};
  }
  if (::poll(p, count, timeoutMs) <= 0) return kNoSock;
  for (nfds_t i = 0; i < count; ++i) {
    if (!(p[i].revents & POLLIN)) continue;
    int c = ::accept4(p[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c >= 0) return c;
  }
  return kNoSock;
}

Sock connectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSock;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return kNoSock;
  }
  return fd;
}

void setReceiveTimeout(Sock s, int seconds) {
  timeval tv{seconds, 0};
  ::setsockopt(fdOf(s), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

bool sendAll(Sock s, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::send(fdOf(s), p, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

long recvSome(Sock s, char* buf, size_t max) {
  for (;;) {
    ssize_t r = ::recv(fdOf(s), buf, max, 0);
    if (r < 0 && errno == EINTR) continue;
    return static_cast<long>(r);
  }
}

void closeSock(Sock s) {
  ::close(fdOf(s));
}

void closeWithReset(Sock s) {
  linger l{1, 0};
  ::setsockopt(fdOf(s), SOL_SOCKET, SO_LINGER, &l, sizeof l);
  ::close(fdOf(s));
}

void watchStopRequests() {
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() {
  return gStopSignal != 0;
}

long processId() {
  return static_cast<long>(::getpid());
}

AppendLog::AppendLog(const std::string& path)
    : handle_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {}

AppendLog::~AppendLog() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

void AppendLog::writeLine(const std::string& line) {
  if (handle_ < 0) return;
  ssize_t w;
  do {
    w = ::write(static_cast<int>(handle_), line.data(), line.size());
  } while (w < 0 && errno == EINTR);
}

DetachedStart startDetached(int port, const ServerMaker& make) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return {false, std::string("pipe: ") + std::strerror(errno)};
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) {
    std::string error = std::string("fork: ") + std::strerror(errno);
    ::close(ready[0]);
    ::close(ready[1]);
    return {false, error};
  }
  if (pid == 0) {
    ::close(ready[0]);
    ::setsid();
    std::string error;
    auto server = make(port, &error);
    // Leave the starter's pipes before saying anything, so whoever collects
    // the starter's output sees its end as soon as the starter exits.
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (null > 2) ::close(null);
    }
    std::string msg = server ? "OK" : error;
    (void)!::write(ready[1], msg.data(), msg.size());
    ::close(ready[1]);
    if (!server) ::_exit(1);
    server->run();
    server.reset();
    ::_exit(0);
  }
  ::close(ready[1]);
  std::string msg;
  char buf[512];
  for (;;) {
    ssize_t n = ::read(ready[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    msg.append(buf, static_cast<size_t>(n));
  }
  ::close(ready[0]);
  return {true, msg};
}

bool runDetachedIfAsked(int, char**, const ServerMaker&, int*) {
  return false;  // the detached server is a fork of the starter
}

}  // namespace carsim::sys
