// TCP sockets for talking to local servers (listening is in os/listen.h).
// Every call reports its failure as a return value with a reason; none
// raises a signal (a peer that goes away mid-write never kills the process).
// No socket is inherited by a process started later.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// The platform's socket handle, wide enough for every platform's kind.
using SocketHandle = std::intptr_t;
constexpr SocketHandle kNoSocket = -1;

// Owns one socket and closes it when it goes out of scope.
class Socket {
 public:
  Socket() = default;
  explicit Socket(SocketHandle fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { reset(); }

  bool valid() const { return fd_ != kNoSocket; }
  SocketHandle handle() const { return fd_; }
  SocketHandle release() {
    SocketHandle fd = fd_;
    fd_ = kNoSocket;
    return fd;
  }
  void reset();

 private:
  SocketHandle fd_ = kNoSocket;
};

enum class IpFamily { v4, v6 };

// Connects to host:port, trying each address the name resolves to in turn.
std::optional<Socket> connectTcp(const std::string& host, int port, std::string* error);

// Connects to a server of this machine on port: at 127.0.0.1, and at ::1
// only where the system has no IPv4 loopback; one attempt while it has one.
// A refusal at 127.0.0.1 is the answer (the server is not running) and ::1
// is not asked. Not "localhost": resolvers give ::1 first (Windows does),
// where a server started for "localhost" (adb's) need not listen, a refused
// connection costs Windows about 2 s, and any local process may listen.
std::optional<Socket> connectLoopback(int port, std::string* error);

// Writes all of data, however many partial writes it takes.
bool sendAll(const Socket& s, std::string_view data, std::string* error);

// Reads exactly n bytes and appends them to *out; an orderly close before
// the n-th byte is a failure too.
bool recvExact(const Socket& s, size_t n, std::string* out, std::string* error);

// One read of at most `max` bytes: the count, 0 at the peer's orderly
// close, -1 on an error or once the receive time limit has passed (said in
// `error`).
long long recvSome(const Socket& s, char* buf, size_t max, std::string* error);

// Appends everything up to the peer's orderly close to *out. More than
// `limit` bytes is a failure: reading stops there, so a peer cannot make the
// process hold more than that.
bool recvToEnd(const Socket& s, std::string* out, std::string* error,
               size_t limit = static_cast<size_t>(-1));

// A read that waits longer than this fails; false when it cannot be set.
bool setReceiveTimeout(const Socket& s, int seconds);

// Closes so that the peer sees a reset rather than an orderly end.
void closeWithReset(Socket s);

}  // namespace os
