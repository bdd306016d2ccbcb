// Keeping Windows awake: the asking thread's execution state keeps the
// system in the working state while the request lasts, and is cleared when
// it is dropped. Each call gives back the state it replaces, which is how
// the test reads it.
#include <windows.h>

#include <gtest/gtest.h>

#include "os/stay_awake.h"

namespace {

TEST(StayAwake, TheThreadKeepsTheSystemWorkingUntilDropped) {
  os::AwakeRequest request = os::stayAwake();
  ASSERT_TRUE(request.held());
  // Set once more as it is: what it replaces is what the request set.
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED),
            EXECUTION_STATE(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));

  request.release();
  EXPECT_FALSE(request.held());
  // Dropped: the system may idle again.
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), EXECUTION_STATE(ES_CONTINUOUS));

  // A request left to its scope is dropped the same way.
  {
    const os::AwakeRequest scoped = os::stayAwake();
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED),
              EXECUTION_STATE(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
  }
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), EXECUTION_STATE(ES_CONTINUOUS));
}

}  // namespace
