// When a transfer has stalled: less than kStallBytes moved within one
// window. Both clients end every request there, and a HEAD answer must
// come within one window as a whole, so that no request holds a run for
// longer than that without progress (a server that completes TLS and never
// answers, one that sends a byte now and then).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace https::detail {

inline constexpr uint64_t kStallBytes = 1024;
inline constexpr std::chrono::seconds kStallWindow{30};

// kStallWindow as this build or test counts its waits, but never below 3 s:
// a loaded test machine may take that long for a TLS handshake.
std::chrono::milliseconds stallWindow();

// The client's words for a stalled request.
std::string stallText();

class StallWatch {
 public:
  using Clock = std::chrono::steady_clock;

  StallWatch(Clock::time_point start, std::chrono::milliseconds window)
      : windowStart_(start), window_(window) {}

  // Bytes that moved by `now`; every full kStallBytes opens a new window.
  void moved(uint64_t bytes, Clock::time_point now);
  // A window has passed with less than kStallBytes; it stays so.
  bool stalled(Clock::time_point now) const { return now - windowStart_ >= window_; }
  // Until the current window ends, at least 1 ms: a bound for the next wait.
  std::chrono::milliseconds left(Clock::time_point now) const;

 private:
  Clock::time_point windowStart_;
  std::chrono::milliseconds window_;
  uint64_t inWindow_ = 0;
};

}  // namespace https::detail
