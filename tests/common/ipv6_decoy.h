// A stranger on the IPv6 loopback: listens on [::1]:PORT, takes every
// connection, counts it and closes it at once. It stands for any local
// process that listens there, which a client of our own server on the same
// port must never reach.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "os/socket.h"

namespace vmxtest {

class Ipv6Decoy {
 public:
  explicit Ipv6Decoy(int port);
  ~Ipv6Decoy();
  Ipv6Decoy(const Ipv6Decoy&) = delete;
  Ipv6Decoy& operator=(const Ipv6Decoy&) = delete;

  // Empty while it listens; else why not (no IPv6 loopback, port taken).
  const std::string& error() const { return error_; }
  // The connections taken so far, those on their way included (it waits a
  // moment for them).
  int connections();
  // Waits up to timeoutMs until at least n connections were taken.
  bool waitForConnections(int n, int timeoutMs);
  void resetCount() { count_ = 0; }

 private:
  void takeWaiting(int timeoutMs);

  os::Socket listener_;
  std::string error_;
  std::atomic<int> count_{0};
  std::atomic<bool> stopping_{false};
  std::thread taking_;
};

}  // namespace vmxtest
