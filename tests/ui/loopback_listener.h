// A one-shot TCP listener on loopback standing in for a server: it takes the
// first connection and keeps what arrives in its first read.
#pragma once

#include <cstdint>
#include <future>
#include <string>

namespace vmx {

class LoopbackListener {
 public:
  LoopbackListener();  // listens on a free port
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return port_; }
  // The first request, or "" when none came within 3 s.
  std::string request();

 private:
  std::intptr_t socket_ = -1;
  int port_ = 0;
  std::future<std::string> request_;
};

}  // namespace vmx
