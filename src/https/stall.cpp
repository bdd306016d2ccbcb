#include "https/stall.h"

#include <algorithm>

#include "shared/clock.h"

namespace https::detail {

std::chrono::milliseconds stallWindow() {
  return std::max<std::chrono::milliseconds>(vmx::shortened(kStallWindow), std::chrono::seconds(3));
}

std::string stallText() {
  return "less than " + std::to_string(kStallBytes) + " bytes moved in " +
         std::to_string(stallWindow().count()) + " ms";
}

void StallWatch::moved(uint64_t bytes, Clock::time_point now) {
  if (stalled(now)) return;
  inWindow_ += bytes;
  if (inWindow_ >= kStallBytes) {
    windowStart_ = now;
    inWindow_ = 0;
  }
}

std::chrono::milliseconds StallWatch::left(Clock::time_point now) const {
  auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(windowStart_ + window_ - now);
  return std::max(rest, std::chrono::milliseconds(1));
}

}  // namespace https::detail
