#include "term/application.h"

#include <atomic>
#include <vector>

#include "term/terminal_guard.h"

namespace term {

Application::Application(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

Application::~Application() {
  stop();
  releaseWaiters();
}

void Application::setRoot(std::shared_ptr<Primitive> root) {
  std::lock_guard<std::mutex> lock(mutex_);
  root_ = std::move(root);
  needDraw_ = true;
}

void Application::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
  }
  backend_->wake();
}

bool Application::isLoopThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !ended_ && loopThread_ == std::this_thread::get_id();
}

size_t Application::pendingUpdates() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_.size();
}

bool Application::hasEnded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

void Application::queueUpdateDraw(std::function<void()> fn) {
  if (isLoopThread()) {
    if (fn) fn();
    std::lock_guard<std::mutex> lock(mutex_);
    needDraw_ = true;
    return;
  }
  auto job = std::make_shared<Job>();
  job->fn = std::move(fn);
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return ended_ || jobs_.size() < kQueueCapacity; });
  if (ended_) return;
  jobs_.push_back(job);
  lock.unlock();
  backend_->wake();
  lock.lock();
  changed_.wait(lock, [&] { return ended_ || job->done; });
}

void Application::stopWithTerminalRestored(const std::function<void()>& last,
                                           std::chrono::milliseconds wait) {
  // Whoever takes this first gives the terminal back: the loop, or the
  // caller once it has waited long enough.
  auto taken = std::make_shared<std::atomic<bool>>(false);
  auto onLoop = [this, taken, last] {
    if (taken->exchange(true)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      givenBack_ = true;
      stopRequested_ = true;
    }
    backend_->finish();
    if (last) last();
  };
  if (isLoopThread()) {
    onLoop();
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto job = std::make_shared<Job>();
  job->fn = onLoop;
  std::unique_lock<std::mutex> lock(mutex_);
  if (changed_.wait_until(lock, deadline,
                          [&] { return ended_ || jobs_.size() < kQueueCapacity; }) &&
      !ended_) {
    jobs_.push_back(job);
    lock.unlock();
    backend_->wake();
    lock.lock();
    changed_.wait_until(lock, deadline, [&] { return ended_ || job->done; });
  }
  if (taken->exchange(true)) {
    // The loop has it: `last` runs there, if it has not already.
    changed_.wait(lock, [&] { return ended_ || job->done; });
    return;
  }
  givenBack_ = true;
  lock.unlock();
  // The loop may be inside the back end: only the signal-safe way is safe.
  restoreTerminalNow();
  if (last) last();
}

void Application::postKey(const KeyEvent& key) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return ended_ || keys_.size() < kQueueCapacity; });
  if (ended_) return;
  keys_.push_back(key);
  lock.unlock();
  backend_->wake();
}

void Application::releaseWaiters() {
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  for (auto& j : jobs_) j->done = true;
  jobs_.clear();
  keys_.clear();
  changed_.notify_all();
}

void Application::draw() {
  std::shared_ptr<Primitive> root;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (givenBack_) return;
    root = root_;
    needDraw_ = false;
  }
  if (screen_.width() != backend_->width() || screen_.height() != backend_->height()) {
    screen_.resize(backend_->width(), backend_->height());
  }
  screen_.clear();
  if (root) {
    root->setRect(Rect{0, 0, screen_.width(), screen_.height()});
    root->draw(screen_);
  }
  backend_->flush(screen_);
}

void Application::dispatch(const KeyEvent& k) {
  if (k.key == Key::ctrlC) {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
    return;
  }
  std::shared_ptr<Primitive> root;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    root = root_;
    needDraw_ = true;
  }
  if (root) root->handleKey(k);
}

bool Application::run(std::string* error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) {
      if (error) *error = "the application has already ended";
      return false;
    }
    loopThread_ = std::this_thread::get_id();
  }
  std::string why;
  if (!backend_->start(&why)) {
    backend_->finish();
    releaseWaiters();
    if (error) *error = why;
    return false;
  }
  draw();
  for (;;) {
    bool pending;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopRequested_) break;
      pending = !jobs_.empty() || !keys_.empty() || needDraw_;
    }
    Events events = backend_->waitEvents(!pending);
    if (!events.failure.empty()) {
      if (error) *error = events.failure;
      backend_->finish();
      releaseWaiters();
      return false;
    }
    if (events.interrupted) break;
    if (events.closed && events.keys.empty()) break;
    bool redraw = events.resized;
    std::vector<KeyEvent> typed = std::move(events.keys);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      while (!keys_.empty()) {
        typed.push_back(keys_.front());
        keys_.pop_front();
      }
      changed_.notify_all();
    }
    for (const KeyEvent& k : typed) {
      dispatch(k);
      redraw = true;
    }

    std::deque<std::shared_ptr<Job>> batch;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch.swap(jobs_);
      changed_.notify_all();
    }
    for (auto& job : batch) {
      if (job->fn) job->fn();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (needDraw_) redraw = true;
    }
    if (redraw || !batch.empty()) draw();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& job : batch) job->done = true;
      changed_.notify_all();
    }
  }
  backend_->finish();
  releaseWaiters();
  return true;
}

}  // namespace term
