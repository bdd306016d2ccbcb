#include "os/busy_retry.h"

#include <algorithm>
#include <thread>

namespace os {

Attempt retryWhileBusy(std::chrono::milliseconds limit, const std::function<Attempt()>& attempt) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kPause = std::chrono::milliseconds(50);
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const Attempt outcome = attempt();
    if (outcome != Attempt::busy) return outcome;
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return outcome;
    std::this_thread::sleep_for(std::min<Clock::duration>(kPause, left));
  }
}

}  // namespace os
