#include "term/application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "cpu_time.h"
#include "term/box.h"
#include "term/headless_backend.h"
#include "term/modal.h"
#include "term/pages.h"

namespace term {
namespace {

using namespace std::chrono_literals;

// An application on the headless backend whose loop runs on its own thread.
class LoopFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<HeadlessBackend>(40, 12);
    headless = backend.get();
    app = std::make_unique<Application>(std::move(backend));
  }
  void start() {
    loop = std::thread([this] { ok = app->run(&error); });
  }
  void TearDown() override {
    app->stop();
    if (loop.joinable()) loop.join();
  }

  HeadlessBackend* headless = nullptr;
  std::unique_ptr<Application> app;
  std::thread loop;
  std::atomic<bool> ok{false};
  std::string error;
};

TEST_F(LoopFixture, UpdateRunsOnTheLoopAndReturnsAfterTheRedraw) {
  auto box = std::make_shared<Box>();
  std::atomic<int> value{0};
  box->setDrawFunc([&](Screen& s, int x, int y, int, int) {
    s.setChar(x, y, U'0' + char32_t(value.load()), colors::white);
  });
  app->setRoot(box);
  // Sent before the loop runs: waits in the queue and is served first.
  std::thread::id ranOn;
  auto early = std::async(std::launch::async, [&] {
    app->queueUpdateDraw([&] {
      ranOn = std::this_thread::get_id();
      value = 7;
    });
    return headless->lastScreen().rowText(0, 0, 1);
  });
  EXPECT_EQ(early.wait_for(100ms), std::future_status::timeout);
  start();
  EXPECT_EQ(early.get(), "7");
  EXPECT_EQ(ranOn, loop.get_id());

  for (int i = 1; i <= 5; ++i) {
    app->queueUpdateDraw([&, i] { value = i; });
    EXPECT_EQ(headless->lastScreen().rowText(0, 0, 1), std::to_string(i));
  }
  // A job that queues another from the loop itself does not deadlock.
  app->queueUpdateDraw([&] { app->queueUpdateDraw([&] { value = 9; }); });
  app->queueUpdateDraw([] {});
  EXPECT_EQ(headless->lastScreen().rowText(0, 0, 1), "9");
}

TEST_F(LoopFixture, ManySendersAreAllServed) {
  app->setRoot(std::make_shared<Box>());
  start();
  std::atomic<int> count{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 8; ++t) {
    senders.emplace_back([&] {
      for (int i = 0; i < 200; ++i) app->queueUpdateDraw([&] { ++count; });
    });
  }
  for (auto& s : senders) s.join();
  EXPECT_EQ(count.load(), 1600);
}

TEST_F(LoopFixture, FullUpdateQueueBlocksFurtherSenders) {
  app->setRoot(std::make_shared<Box>());
  std::atomic<int> ran{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < 105; ++i) {
    senders.emplace_back([&] { app->queueUpdateDraw([&] { ++ran; }); });
  }
  auto until = std::chrono::steady_clock::now() + 5s;
  while (app->pendingUpdates() < Application::kQueueCapacity &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(5ms);
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(app->pendingUpdates(), Application::kQueueCapacity);
  EXPECT_EQ(ran.load(), 0);
  start();
  for (auto& s : senders) s.join();
  EXPECT_EQ(ran.load(), 105);
}

TEST_F(LoopFixture, CtrlCEndsTheLoopAndLaterSendersDoNotBlock) {
  app->setRoot(std::make_shared<Box>());
  start();
  app->queueUpdateDraw([] {});
  app->postKey(KeyEvent{Key::ctrlC});
  loop.join();
  EXPECT_TRUE(ok.load());
  EXPECT_TRUE(app->hasEnded());
  bool ran = false;
  app->queueUpdateDraw([&] { ran = true; });  // returns at once
  EXPECT_FALSE(ran);
}

TEST_F(LoopFixture, StopReleasesAWaitingSender) {
  app->setRoot(std::make_shared<Box>());
  auto waiting = std::async(std::launch::async, [&] { app->queueUpdateDraw([] {}); });
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
  app->stop();
  start();
  loop.join();
  EXPECT_EQ(waiting.wait_for(2s), std::future_status::ready);
}

TEST_F(LoopFixture, KeysGoToTheFrontPage) {
  auto pages = std::make_shared<Pages>();
  auto modal = std::make_shared<Modal>();
  modal->addButtons({"A", "B"});
  std::promise<std::string> pressed;
  modal->setDoneFunc([&](int, const std::string& label) { pressed.set_value(label); });
  pages->addPage("main", std::make_shared<Box>(), true, true);
  pages->addPage("modal", modal, true, true);
  app->setRoot(pages);
  start();
  app->postKey(KeyEvent{Key::tab});
  app->postKey(KeyEvent{Key::enter});
  auto f = pressed.get_future();
  ASSERT_EQ(f.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(f.get(), "B");
}

TEST_F(LoopFixture, ResizeRedrawsAtTheNewSize) {
  auto box = std::make_shared<Box>();
  box->setDrawFunc([](Screen& s, int x, int y, int w, int h) {
    s.setChar(x + w - 1, y + h - 1, U'#', colors::white);
  });
  app->setRoot(box);
  start();
  app->queueUpdateDraw([] {});
  headless->resize(30, 5);
  for (int i = 0; i < 200 && headless->lastScreen().width() != 30; ++i) {
    std::this_thread::sleep_for(5ms);
  }
  Screen s = headless->lastScreen();
  EXPECT_EQ(s.width(), 30);
  EXPECT_EQ(s.height(), 5);
  EXPECT_EQ(s.rowText(4, 29, 1), "#");
}

// The terminal is given back on the loop, before the last words, and the
// screen is never drawn on again.
TEST_F(LoopFixture, TerminalGivenBackOnTheLoopEndsIt) {
  app->setRoot(std::make_shared<Box>());
  start();
  app->queueUpdateDraw([] {});
  std::thread::id ranOn;
  bool givenBackFirst = false;
  int flushes = -1;
  app->stopWithTerminalRestored(
      [&] {
        ranOn = std::this_thread::get_id();
        givenBackFirst = headless->finished();
        flushes = headless->flushCount();
      },
      5s);
  EXPECT_EQ(ranOn, loop.get_id());
  EXPECT_TRUE(givenBackFirst);
  loop.join();
  EXPECT_TRUE(ok.load());
  EXPECT_EQ(headless->flushCount(), flushes);
}

// From a job, on the loop itself: at once.
TEST_F(LoopFixture, TerminalGivenBackFromAJob) {
  app->setRoot(std::make_shared<Box>());
  start();
  int ran = 0;
  app->queueUpdateDraw(
      [&] { app->stopWithTerminalRestored([&] { ran += headless->finished() ? 1 : 100; }, 5s); });
  loop.join();
  EXPECT_EQ(ran, 1);
}

// A loop stuck in a job, or one that has ended, does not hold the caller:
// it gives the terminal back itself, and the last words run once.
TEST_F(LoopFixture, TerminalGivenBackPastABusyOrEndedLoop) {
  app->setRoot(std::make_shared<Box>());
  start();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> busy;
  std::thread sender([&] {
    app->queueUpdateDraw([&] {
      busy.set_value();
      released.wait();
    });
  });
  busy.get_future().wait();
  const int flushes = headless->flushCount();
  std::atomic<int> ran{0};
  std::thread::id ranOn;
  const auto before = std::chrono::steady_clock::now();
  app->stopWithTerminalRestored(
      [&] {
        ++ran;
        ranOn = std::this_thread::get_id();
      },
      200ms);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  release.set_value();
  sender.join();
  // The loop goes on past the job it was stuck in, but neither gives the
  // terminal back again nor draws on it.
  app->queueUpdateDraw([] {});
  app->queueUpdateDraw([] {});
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(headless->flushCount(), flushes);

  app->stop();
  loop.join();
  app->stopWithTerminalRestored([&] { ++ran; }, 5s);
  EXPECT_EQ(ran.load(), 2);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 4s);
}

TEST_F(LoopFixture, IdleLoopSleeps) {
  app->setRoot(std::make_shared<Box>());
  start();
  app->queueUpdateDraw([] {});
  double before = cpuSeconds();
  std::this_thread::sleep_for(500ms);
  double used = cpuSeconds() - before;
  EXPECT_LT(used, 0.05);
}

}  // namespace
}  // namespace term
