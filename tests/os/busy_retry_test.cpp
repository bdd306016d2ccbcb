// Retrying while something else holds what a step needs: at once when it
// is free, through a short hold, never past the limit, never after a
// failure for good.
#include "os/busy_retry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using os::Attempt;

TEST(BusyRetry, TriesAgainOnlyWhileHeldAndWithinTheLimit) {
  struct Case {
    const char* what;
    std::vector<Attempt> outcomes;  // the last one repeats
    std::chrono::milliseconds limit;
    Attempt expected;
    int tries;  // 0: as many as the limit allows, more than one
  };
  const Case cases[] = {
      {"free at once", {Attempt::done}, 1000ms, Attempt::done, 1},
      {"held for two tries",
       {Attempt::busy, Attempt::busy, Attempt::done},
       1000ms,
       Attempt::done,
       3},
      {"a failure for good is not tried again", {Attempt::failed}, 1000ms, Attempt::failed, 1},
      {"held, then failed for good", {Attempt::busy, Attempt::failed}, 1000ms, Attempt::failed, 2},
      {"no time to wait", {Attempt::busy}, 0ms, Attempt::busy, 1},
      {"held past the limit", {Attempt::busy}, 400ms, Attempt::busy, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int tries = 0;
    const auto t0 = Clock::now();
    const Attempt got = os::retryWhileBusy(c.limit, [&] {
      const size_t at = std::min<size_t>(tries, c.outcomes.size() - 1);
      ++tries;
      return c.outcomes[at];
    });
    const auto took = Clock::now() - t0;
    EXPECT_EQ(got, c.expected);
    if (c.tries) {
      EXPECT_EQ(tries, c.tries);
      EXPECT_LT(took, 100ms * c.tries) << "a pause is short";
    } else {
      EXPECT_GT(tries, 2);
      EXPECT_GE(took, c.limit);
      EXPECT_LT(took, c.limit + 300ms) << "given up once the limit has passed";
    }
  }
}

}  // namespace
