// TCP client sockets for talking to local servers. Every call reports its
// failure as a return value with a reason; none raises a signal (a peer that
// goes away mid-write never kills the process).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

// Owns one socket descriptor and closes it when it goes out of scope.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { reset(); }

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int release();
  void reset();

 private:
  int fd_ = -1;
};

// Connects to host:port, trying each address the name resolves to in turn.
std::optional<Socket> connectTcp(const std::string& host, int port, std::string* error);

// Writes all of data, however many partial writes it takes.
bool sendAll(const Socket& s, std::string_view data, std::string* error);

// Reads exactly n bytes and appends them to *out; an orderly close before
// the n-th byte is a failure too.
bool recvExact(const Socket& s, size_t n, std::string* out, std::string* error);

// Appends everything up to the peer's orderly close to *out.
bool recvToEnd(const Socket& s, std::string* out, std::string* error);

}  // namespace os
