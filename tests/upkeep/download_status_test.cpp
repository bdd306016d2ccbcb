#include "upkeep/download_status.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "shared/clock.h"
#include "support.h"
#include "term/posix/terminal_guard.h"
#include "ui/records.h"

namespace vmx {
namespace {

uint64_t shownProgress() {
  std::lock_guard<std::mutex> lock(recordsMutex());
  return OngoingEvent.infoProgress;
}

bool waitForProgress(uint64_t value) {
  for (int i = 0; i < 500; ++i) {
    if (shownProgress() == value) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(DownloadStatusTest, ReportsTheGrowingSizeUntilStopped) {
  setTimeDivisor(10);
  resetRecords();
  std::atomic<int> redraws{0};
  setRedrawRequester([&] { ++redraws; });
  addEventData("Загрузка", 0, 0, InfoScaleType_megabytes);
  redraws = 0;

  vmxtest::TempDir d;
  const std::string path = d / "downloadedInstaller";
  vmxtest::writeFile(path, "");
  StopSignal done;
  std::thread task([&] { DownloadStatusUpdater(done, path); });

  // An empty file counts as one byte, so the first pass always reports.
  EXPECT_TRUE(waitForProgress(1));
  vmxtest::writeFile(path, std::string(5000, 'x'));
  EXPECT_TRUE(waitForProgress(5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Only changes are reported.
  EXPECT_EQ(redraws.load(), 2);

  done.give();  // returns once the task has taken the signal
  task.join();
  setRedrawRequester(nullptr);
  setTimeDivisor(1);
}

// The line comes after the bytes that leave the full screen: written before
// them, it would vanish with the screen.
TEST(DownloadStatusDeathTest, MissingFileEndsTheProcessWithADatedLineOnTheRestoredTerminal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  StopSignal done;
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // one stream, in the order written
        term::TerminalGuard guard(-1);
        guard.setRestoreSequence("<full screen left>");
        DownloadStatusUpdater(done, "/nonexistent/vmx/downloadedInstaller");
      },
      ::testing::ExitedWithCode(1),
      "^<full screen left>[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
      ".*downloadedInstaller.*\n$");
}

}  // namespace
}  // namespace vmx
