// Giving the terminal back while the event loop still runs, as the fatal
// line of the self-update does from its own task.
#include "ui/app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "term/headless_backend.h"
#include "term/posix/terminal_guard.h"

namespace vmx {
namespace {

using namespace std::chrono_literals;

// After giveTerminalBack (twice, from another task) the leave-full-screen
// bytes were written once, and the loop draws nothing more even when asked.
void giveBackWhileTheLoopRuns() {
  dup2(STDERR_FILENO, STDOUT_FILENO);  // one stream, in the order written
  term::TerminalGuard guard(-1);
  guard.setRestoreSequence("<full screen left>");
  auto backend = std::make_unique<term::HeadlessBackend>(160, 48);
  term::HeadlessBackend* headless = backend.get();
  uiApp = std::make_unique<term::Application>(std::move(backend));
  std::thread([] {
    std::string error;
    uiApp->run(&error);
  }).detach();
  uiApp->queueUpdateDraw([] {});  // the loop runs

  giveTerminalBack();
  giveTerminalBack();
  std::fprintf(stderr, "|last line|");
  const int flushes = headless->flushCount();
  headless->resize(100, 30);  // a redraw of the loop would follow at once
  std::this_thread::sleep_for(300ms);
  std::fprintf(stderr, "%s", headless->flushCount() == flushes ? "|not drawn again|" : "|drawn|");
  std::fflush(stderr);
  std::_Exit(3);
}

TEST(GiveTerminalBackDeathTest, RestoresOnceAndTheLoopDrawsNoMore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(giveBackWhileTheLoopRuns(), ::testing::ExitedWithCode(3),
              "^<full screen left>\\|last line\\|\\|not drawn again\\|$");
}

}  // namespace
}  // namespace vmx
