// A one-shot TCP listener on loopback standing in for a server: it takes the
// first connection on a thread of its own and serves it.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>

#include "os/socket.h"

namespace vmxtest {

class LoopbackListener {
 public:
  // The accepted connection, closed once the serving function returns.
  class Peer {
   public:
    explicit Peer(os::Socket s) : s_(std::move(s)) {}
    // Bytes read, 0 at the peer's close, negative on error.
    long receive(char* buf, size_t max) {
      return static_cast<long>(os::recvSome(s_, buf, max, nullptr));
    }
    bool send(std::string_view bytes) { return os::sendAll(s_, bytes, nullptr); }

   private:
    os::Socket s_;
  };

  LoopbackListener();  // listens on a free port of the IPv4 loopback address
  // Stops listening (a pending accept gives up), then waits for the serving.
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return port_; }

  // Serves the first connection with fn; at most one call.
  void serveOnce(std::function<void(Peer&)> fn);
  // Serves the first connection by keeping what its first read brings.
  void keepFirstRequest();
  // That first request, or "" when none came within 3 s.
  std::string request();

 private:
  os::Socket listener_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread serving_;
  std::future<std::string> request_;
};

}  // namespace vmxtest
