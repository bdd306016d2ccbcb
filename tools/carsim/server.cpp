#include "server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace carsim {

namespace {

volatile sig_atomic_t gStopSignal = 0;

void onStopSignal(int) {
  gStopSignal = 1;
}

void sleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool sendAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool sendAll(int fd, const std::string& s) {
  return sendAll(fd, s.data(), s.size());
}

// Reads exactly n bytes; false on close, error or time-out.
bool recvExact(int fd, size_t n, std::string* out) {
  out->clear();
  char buf[4096];
  while (out->size() < n) {
    size_t want = std::min(sizeof buf, n - out->size());
    ssize_t r = ::recv(fd, buf, want, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    out->append(buf, static_cast<size_t>(r));
  }
  return true;
}

bool readRequest(int fd, std::string* request) {
  std::string len;
  if (!recvExact(fd, 4, &len)) return false;
  char* end = nullptr;
  long n = std::strtol(len.c_str(), &end, 16);
  if (*end != '\0' || n < 0) return false;
  return recvExact(fd, static_cast<size_t>(n), request);
}

void closeWithReset(int fd) {
  linger l{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  ::close(fd);
}

int listenOn(int family, int port, std::string* error) {
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return -1;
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
    return -1;
  }
  return fd;
}

}  // namespace

std::string withPort(std::string path, int port) {
  const std::string token = "{port}";
  for (size_t at = path.find(token); at != std::string::npos; at = path.find(token)) {
    path.replace(at, token.size(), std::to_string(port));
  }
  return path;
}

Server::Server(Car car, int port, ServerFiles files)
    : car_(std::move(car)),
      port_(port),
      files_(std::move(files)),
      idleExitSeconds_(files_.idleExitSeconds) {
  faultSeen_.assign(car_.scenario().faults.size(), 0);
  faultHits_.assign(car_.scenario().faults.size(), 0);
}

Server::~Server() {
  for (int fd : listenFds_) {
    if (fd >= 0) ::close(fd);
  }
  if (logFd_ >= 0) ::close(logFd_);
}

bool Server::listen(std::string* error) {
  listenFds_[0] = listenOn(AF_INET, port_, error);
  if (listenFds_[0] < 0) return false;
  std::string ignored;
  listenFds_[1] = listenOn(AF_INET6, port_, &ignored);  // where IPv6 loopback exists
  if (!files_.log.empty()) {
    logFd_ = ::open(files_.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
  if (!files_.pidfile.empty()) {
    std::FILE* f = std::fopen(files_.pidfile.c_str(), "w");
    if (f) {
      std::fprintf(f, "%d\n", static_cast<int>(::getpid()));
      std::fclose(f);
    }
  }
  return true;
}

void Server::log(const std::string& request) {
  if (logFd_ < 0) return;
  std::string line;
  for (char c : request) {
    if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
  line += '\n';
  // One write per line with O_APPEND: lines of two servers sharing a log never mix.
  ssize_t w;
  do {
    w = ::write(logFd_, line.data(), line.size());
  } while (w < 0 && errno == EINTR);
}

void Server::writeState() {
  if (files_.state.empty()) return;
  const std::string tmp = files_.state + ".tmp" + std::to_string(::getpid());
  std::FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return;
  std::string json = car_.stateJson(port_);
  std::fwrite(json.data(), 1, json.size(), f);
  std::fclose(f);
  std::rename(tmp.c_str(), files_.state.c_str());
}

void Server::run() {
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  car_.takeChanged();
  writeState();
  auto lastRequest = std::chrono::steady_clock::now();
  while (!stop_ && !gStopSignal) {
    // A server whose test died without stopping it does not live for ever.
    if (idleExitSeconds_ > 0 &&
        std::chrono::steady_clock::now() - lastRequest > std::chrono::seconds(idleExitSeconds_)) {
      break;
    }
    pollfd p[2];
    nfds_t n = 0;
    for (int fd : listenFds_) {
      if (fd >= 0) p[n++] = pollfd{fd, POLLIN, 0};
    }
    int r = ::poll(p, n, 200);
    if (r <= 0) continue;
    for (nfds_t i = 0; i < n && !stop_; ++i) {
      if (!(p[i].revents & POLLIN)) continue;
      int c = ::accept4(p[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      lastRequest = std::chrono::steady_clock::now();
      timeval tv{10, 0};  // a silent client must not hold the car for ever
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      bool reset = serve(c);
      // The state is on disk before the client sees the connection end.
      if (car_.takeChanged()) writeState();
      if (reset) {
        closeWithReset(c);
      } else {
        ::close(c);
      }
    }
  }
  writeState();
  if (!files_.pidfile.empty()) ::unlink(files_.pidfile.c_str());
}

bool Server::serve(int fd) {
  const Scenario& sc = car_.scenario();
  std::string serial;  // set once the connection is switched to a device
  bool onDevice = false;
  for (;;) {
    std::string req;
    if (!readRequest(fd, &req)) break;
    log(req);
    sleepMs(sc.latencyMs);

    const Fault* fault = nullptr;
    for (size_t i = 0; i < sc.faults.size(); ++i) {
      const Fault& f = sc.faults[i];
      bool match = f.prefix ? req.compare(0, f.request.size(), f.request) == 0 : req == f.request;
      if (!match) continue;
      if (++faultSeen_[i] <= f.skip) continue;
      if (f.times >= 0 && faultHits_[i] >= f.times) continue;
      ++faultHits_[i];
      fault = &f;
      break;
    }
    if (fault && fault->action == FaultAction::fail) {
      sendAll(fd, "FAIL" + hex4(fault->message.size()) + fault->message);
      break;
    }
    if (fault && fault->action == FaultAction::drop) {
      return fault->reset;
    }

    Reply r = onDevice ? car_.onDevice(serial, req) : car_.host(req);
    if (r.fail) {
      sendAll(fd, "FAIL" + hex4(r.payload.size()) + r.payload);
      break;
    }
    if (fault && fault->action == FaultAction::dropMidReply) {
      sendAll(fd, "OKAY" + r.payload.substr(0, fault->afterBytes));
      return fault->reset;
    }
    if (r.kill) {
      sendAll(fd, "OKAY");
      stop_ = true;
      break;
    }
    if (r.transport) {
      if (!sendAll(fd, "OKAY" + r.payload)) break;
      onDevice = true;
      serial = r.serial;
      continue;
    }
    if (r.stream) {
      if (!sendAll(fd, "OKAY")) break;
      size_t chunk = sc.shellChunkBytes;
      for (size_t at = 0; at < r.payload.size(); at += chunk) {
        if (at > 0) sleepMs(sc.shellChunkDelayMs);
        size_t len = std::min(chunk, r.payload.size() - at);
        if (!sendAll(fd, r.payload.data() + at, len)) break;
      }
      break;
    }
    sendAll(fd, "OKAY" + r.payload);
    break;
  }
  return false;
}

}  // namespace carsim
