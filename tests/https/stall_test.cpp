// When a transfer counts as stalled: 1 KiB must move in every window, and
// a slow but steady one is left alone.
#include "https/stall.h"

#include <gtest/gtest.h>

#include <vector>

#include "shared/clock.h"

namespace {

using namespace std::chrono_literals;
using https::detail::StallWatch;

struct Piece {
  std::chrono::milliseconds at;
  uint64_t bytes;
};

TEST(StallWatch, OneKibibyteInEveryWindow) {
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::chrono::milliseconds checkedAt;
    bool stalled;
  };
  const Case cases[] = {
      {"nothing yet, within the window", {}, 29999ms, false},
      {"nothing for a whole window", {}, 30s, true},
      {"1 KiB every 29 s", {{29s, 1024}, {58s, 1024}, {87s, 1024}}, 115s, false},
      {"1 KiB every 31 s", {{29s, 1024}, {60s, 1024}}, 60s, true},
      {"a byte every 20 s", {{20s, 1}, {40s, 1}}, 40s, true},
      {"1023 bytes, then silence", {{1s, 1023}}, 30s, true},
      {"1 KiB in pieces within the window", {{10s, 512}, {20s, 512}}, 49s, false},
      {"a burst, then silence", {{1s, 1 << 20}}, 31s, true},
  };
  const auto start = StallWatch::Clock::time_point{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StallWatch watch(start, 30s);
    for (const auto& p : c.pieces) watch.moved(p.bytes, start + p.at);
    EXPECT_EQ(watch.stalled(start + c.checkedAt), c.stalled);
  }
}

TEST(StallWatch, TheNextWaitEndsWithTheWindow) {
  const auto start = StallWatch::Clock::time_point{};
  StallWatch watch(start, 30s);
  EXPECT_EQ(watch.left(start + 10s), 20s);
  watch.moved(2048, start + 10s);
  EXPECT_EQ(watch.left(start + 10s), 30s);
  EXPECT_EQ(watch.left(start + 45s), 1ms);
}

TEST(StallWatch, TestBuildsShortenTheWindowToNoLessThanThreeSeconds) {
  vmx::setTimeDivisor(1);
  EXPECT_EQ(https::detail::stallWindow(), 30s);
  vmx::setTimeDivisor(5);
  EXPECT_EQ(https::detail::stallWindow(), 6s);
  vmx::setTimeDivisor(30);
  EXPECT_EQ(https::detail::stallWindow(), 3s);
  vmx::setTimeDivisor(1);
}

}  // namespace
