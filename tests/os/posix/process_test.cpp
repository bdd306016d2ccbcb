// What a started program writes reaches the caller whole, however fast it
// writes: the program writes into a pipe that waits for the reader.
#include "os/process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Process, OutputFasterThanTheReaderArrivesWhole) {
  // Far more than a pipe holds, in writes as large as the writer can make.
  constexpr size_t kBytes = 1 << 20;
  const os::ProcessOutcome out = os::runAndCollect(
      "/bin/sh", {"-c", "yes 0123456789abcde | head -c " + std::to_string(kBytes)}, "");
  ASSERT_TRUE(out.started) << out.error;
  EXPECT_TRUE(out.exited);
  // A writer that met a full pipe it could not wait on fails with EAGAIN.
  EXPECT_EQ(out.exitStatus, 0);
  ASSERT_EQ(out.output.size(), kBytes);
  std::string expected;
  while (expected.size() < kBytes) expected += "0123456789abcde\n";
  EXPECT_TRUE(out.output == expected);
}

}  // namespace
