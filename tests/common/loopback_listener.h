// A one-shot TCP listener on loopback standing in for a server: it takes the
// first connection on a thread of its own and serves it.
#pragma once

#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>

#include "loopback_socket.h"

namespace vmxtest {

class LoopbackListener {
 public:
  // The accepted connection, closed once the serving function returns.
  class Peer {
   public:
    explicit Peer(loopback::Sock s) : s_(s) {}
    // Bytes read, 0 at the peer's close, negative on error.
    long receive(char* buf, size_t max) { return loopback::receive(s_, buf, max); }
    bool send(std::string_view bytes) { return loopback::sendAll(s_, bytes.data(), bytes.size()); }

   private:
    loopback::Sock s_;
  };

  LoopbackListener();  // listens on a free port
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
  loopback::Sockets sockets_;
  loopback::Sock listener_ = loopback::kNoSock;
  int port_ = 0;
  std::thread serving_;
  std::future<std::string> request_;
};

}  // namespace vmxtest
