// The application: one event loop on the thread that calls run(), an input
// queue and an update queue. Other threads reach the screen only through
// queueUpdateDraw, which blocks until the loop has run the job and redrawn.
// Between events the loop sleeps in the back end, which any thread can wake.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "term/backend.h"
#include "term/primitive.h"
#include "term/screen.h"

namespace term {

class Application {
 public:
  static constexpr size_t kQueueCapacity = 100;

  explicit Application(std::unique_ptr<Backend> backend);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  void setRoot(std::shared_ptr<Primitive> root);

  // Runs the loop until stop() or Ctrl+C. False with the reason when the
  // terminal could not be taken over. The terminal is given back either way.
  bool run(std::string* error);

  // Any thread. Ends the loop after the job it is running.
  void stop();

  // Any thread. Runs fn on the loop, redraws, then returns. Jobs sent before
  // the loop runs wait for it; once the loop has ended they are dropped. On
  // the loop thread itself fn runs at once (the redraw follows later).
  void queueUpdateDraw(std::function<void()> fn);

  // Any thread. Gives the terminal back on the loop, between jobs, and runs
  // `last` there with it restored: for the end of the process, e.g. a last
  // line that the full screen would take with it. Nothing is drawn
  // afterwards, and the loop ends unless `last` ends the process first. A
  // caller off the loop waits for the loop at most `wait`: past it (the loop
  // busy in a job, or not running) the terminal is restored from here and
  // `last` runs on the caller. `last` runs once either way, and this returns
  // once it has.
  void stopWithTerminalRestored(const std::function<void()>& last, std::chrono::milliseconds wait);

  // Any thread. Puts a key on the input queue as if it had been typed.
  void postKey(const KeyEvent& key);

  // Jobs waiting in the update queue (at most kQueueCapacity).
  size_t pendingUpdates() const;

  bool isLoopThread() const;
  bool hasEnded() const;
  Backend& backend() { return *backend_; }

 private:
  struct Job {
    std::function<void()> fn;
    bool done = false;
  };

  void draw();
  void dispatch(const KeyEvent& k);
  void releaseWaiters();

  std::unique_ptr<Backend> backend_;
  std::shared_ptr<Primitive> root_;
  Screen screen_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Job>> jobs_;
  std::deque<KeyEvent> keys_;
  bool stopRequested_ = false;
  bool ended_ = false;
  std::thread::id loopThread_;
  bool needDraw_ = false;
  bool givenBack_ = false;  // the terminal is the shell's again: never drawn on
};

}  // namespace term
