#include "server.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <thread>

#include "os/files.h"
#include "os/listen.h"
#include "os/socket.h"

namespace carsim {

namespace {

void sleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool sendAll(const os::Socket& fd, const char* p, size_t n) {
  return os::sendAll(fd, std::string_view(p, n), nullptr);
}

bool sendAll(const os::Socket& fd, const std::string& s) {
  return os::sendAll(fd, s, nullptr);
}

// Reads exactly n bytes; false on close, error or time-out.
bool recvExact(const os::Socket& fd, size_t n, std::string* out) {
  out->clear();
  char buf[4096];
  while (out->size() < n) {
    size_t want = std::min(sizeof buf, n - out->size());
    long long r = os::recvSome(fd, buf, want, nullptr);
    if (r <= 0) return false;
    out->append(buf, static_cast<size_t>(r));
  }
  return true;
}

// The whole text at path, replacing what was there. Not flushed to disk:
// the state is rewritten after each request that changes the car, for
// readers on this same running machine.
bool writeWhole(const std::string& path, const std::string& text) {
  os::File f = os::File::createTruncate(path, 0644);
  bool ok = f.isOpen() && f.writeAll(text.data(), text.size());
  return f.close() && ok;
}

bool readRequest(const os::Socket& fd, std::string* request) {
  std::string len;
  if (!recvExact(fd, 4, &len)) return false;
  char* end = nullptr;
  long n = std::strtol(len.c_str(), &end, 16);
  if (*end != '\0' || n < 0) return false;
  return recvExact(fd, static_cast<size_t>(n), request);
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

Server::~Server() = default;

bool Server::listen(std::string* error) {
  std::optional<os::Socket> v4 = os::listenLoopback(os::IpFamily::v4, port_, error);
  if (!v4) return false;
  listeners_[0] = std::move(*v4);
  // Where an IPv6 loopback address exists.
  if (!files_.ipv4Only) {
    if (std::optional<os::Socket> v6 = os::listenLoopback(os::IpFamily::v6, port_, nullptr))
      listeners_[1] = std::move(*v6);
  }
  if (!files_.log.empty()) log_ = std::make_unique<sys::AppendLog>(files_.log);
  if (!files_.connections.empty())
    connectionLog_ = std::make_unique<sys::AppendLog>(files_.connections);
  if (!files_.pidfile.empty()) {
    writeWhole(files_.pidfile, std::to_string(sys::processId()) + "\n");
  }
  return true;
}

void Server::log(const std::string& request) {
  if (!log_) return;
  std::string line;
  for (char c : request) {
    if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
  line += '\n';
  log_->writeLine(line);
}

void Server::logConnection(const os::Socket& c) {
  if (!connectionLog_) return;
  const std::optional<os::IpFamily> family = os::localFamily(c);
  connectionLog_->writeLine(!family                       ? "?\n"
                            : *family == os::IpFamily::v4 ? "127.0.0.1\n"
                                                          : "::1\n");
}

void Server::writeState() {
  if (files_.state.empty()) return;
  const std::string tmp = files_.state + ".tmp" + std::to_string(sys::processId());
  if (writeWhole(tmp, car_.stateJson(port_))) os::moveFile(tmp, files_.state);
}

void Server::run() {
  sys::watchStopRequests();

  car_.takeChanged();
  writeState();
  auto lastRequest = std::chrono::steady_clock::now();
  while (!stop_ && !sys::stopRequested()) {
    // A server whose test died without stopping it does not live for ever.
    if (idleExitSeconds_ > 0 &&
        std::chrono::steady_clock::now() - lastRequest > std::chrono::seconds(idleExitSeconds_)) {
      break;
    }
    std::optional<os::Socket> c = os::acceptWithin(listeners_, 200);
    if (!c) continue;
    logConnection(*c);
    lastRequest = std::chrono::steady_clock::now();
    os::setReceiveTimeout(*c, 10);  // a silent client must not hold the car for ever
    bool reset = serve(*c);
    // The state is on disk before the client sees the connection end.
    if (car_.takeChanged()) writeState();
    if (reset) os::closeWithReset(std::move(*c));
  }
  // Nothing listens once the pid file is gone: whoever waited for that may
  // take the port or find it closed.
  for (os::Socket& l : listeners_) l.reset();
  writeState();
  if (!files_.pidfile.empty()) os::removeFile(files_.pidfile);
}

bool Server::serve(const os::Socket& fd) {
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
