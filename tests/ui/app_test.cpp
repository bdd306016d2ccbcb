// Ending the program with a last line while the event loop still runs, as
// the fatal line of the self-update does from its own task.
#include "ui/app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "term/headless_backend.h"
#include "term/posix/terminal_guard.h"

namespace vmx {
namespace {

using namespace std::chrono_literals;

// Gives the terminal back through the guard when finished, as the real back
// ends do.
class GuardedHeadless : public term::HeadlessBackend {
 public:
  GuardedHeadless() : HeadlessBackend(160, 48) {}
  void finish() override {
    HeadlessBackend::finish();
    term::restoreTerminalNow();
  }
};

// The loop runs on a thread of its own; `stuck` keeps it in a job that never
// returns. The leave-full-screen bytes come once, then the line, and
// nothing of the screen after them.
void lastLineWhileTheLoopRuns(bool stuck) {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);  // one stream, in the order written
  term::TerminalGuard guard(-1);
  guard.setRestoreSequence("<full screen left>");
  uiApp = std::make_unique<term::Application>(std::make_unique<GuardedHeadless>());
  std::thread([] {
    std::string error;
    uiApp->run(&error);
  }).detach();
  uiApp->queueUpdateDraw([] {});  // the loop runs
  if (stuck) {
    std::promise<void> inJob;
    std::thread([&inJob] {
      uiApp->queueUpdateDraw([&inJob] {
        inJob.set_value();
        for (;;) std::this_thread::sleep_for(1h);
      });
    }).detach();
    inJob.get_future().wait();
  } else {
    // Two tasks at once: one line, one end.
    std::thread([] { exitWithLastLine("|last line|", 3); }).detach();
  }
  exitWithLastLine("|last line|", 3);
}

TEST(ExitWithLastLineDeathTest, TheLoopGivesTheTerminalBackAndTheLineStaysReadable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(lastLineWhileTheLoopRuns(false), ::testing::ExitedWithCode(3),
              "^<full screen left>\\|last line\\|\n$");
}

TEST(ExitWithLastLineDeathTest, ALoopStuckInAJobDoesNotHoldTheEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EXIT(lastLineWhileTheLoopRuns(true), ::testing::ExitedWithCode(3),
              "^<full screen left>\\|last line\\|\n$");
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
}

}  // namespace
}  // namespace vmx
