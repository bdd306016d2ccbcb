#include "term/application.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace term {

Application::Application(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead_ = UniqueFd(fds[0]);
    wakeWrite_ = UniqueFd(fds[1]);
  }
}

Application::~Application() {
  stop();
  releaseWaiters();
}

void Application::setRoot(std::shared_ptr<Primitive> root) {
  std::lock_guard<std::mutex> lock(mutex_);
  root_ = std::move(root);
  needDraw_ = true;
}

void Application::wake() {
  if (wakeWrite_.get() < 0) return;
  char b = 'w';
  [[maybe_unused]] ssize_t n = write(wakeWrite_.get(), &b, 1);
}

void Application::drainWake() {
  char buf[64];
  while (read(wakeRead_.get(), buf, sizeof buf) > 0) {
  }
}

void Application::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
  }
  wake();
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
  wake();
  lock.lock();
  changed_.wait(lock, [&] { return ended_ || job->done; });
}

void Application::postKey(const KeyEvent& key) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return ended_ || keys_.size() < kQueueCapacity; });
  if (ended_) return;
  keys_.push_back(key);
  lock.unlock();
  wake();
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
  if (wakeRead_.get() < 0) {
    if (error) *error = "cannot create the event loop's wake-up pipe";
    releaseWaiters();
    return false;
  }
  std::string why;
  if (!backend_->start(wakeWrite_.get(), &why)) {
    backend_->finish();
    releaseWaiters();
    if (error) *error = why;
    return false;
  }
  draw();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopRequested_) break;
    }
    pollfd fds[2] = {{wakeRead_.get(), POLLIN, 0}, {backend_->inputFd(), POLLIN, 0}};
    nfds_t n = backend_->inputFd() >= 0 ? 2 : 1;
    bool pending;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending = !jobs_.empty() || !keys_.empty() || needDraw_;
    }
    int r = pending ? 0 : poll(fds, n, -1);
    if (r < 0 && errno != EINTR) {
      if (error) *error = "poll failed";
      backend_->finish();
      releaseWaiters();
      return false;
    }
    drainWake();

    Notices notices = backend_->takeNotices();
    if (notices.interrupted) break;
    bool redraw = notices.resized;

    std::vector<KeyEvent> typed;
    if (n == 2 && r > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      typed = backend_->readKeys();
      if (typed.empty() && (fds[1].revents & (POLLHUP | POLLERR))) {
        // The terminal went away: nothing more can be shown or typed.
        break;
      }
    }
    Notices more = backend_->takeNotices();
    if (more.interrupted) break;
    if (more.resized) redraw = true;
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
