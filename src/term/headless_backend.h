// A terminal for tests: fixed size until changed, no input of its own (keys
// are posted to the application), and the last flushed screen readable.
#pragma once

#include <atomic>
#include <mutex>

#include "term/backend.h"

namespace term {

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(int width, int height) : width_(width), height_(height) {}

  bool start(int wakeFd, std::string* error) override;
  void finish() override {}
  int width() const override { return width_.load(); }
  int height() const override { return height_.load(); }
  int inputFd() const override { return -1; }
  std::vector<KeyEvent> readKeys() override { return {}; }
  Notices takeNotices() override;
  void flush(const Screen& screen) override;

  // Any thread: a new size, shown at once as a resize would be.
  void resize(int width, int height);

  Screen lastScreen() const;
  int flushCount() const;

 private:
  std::atomic<int> width_;
  std::atomic<int> height_;
  std::atomic<int> wakeFd_{-1};
  std::atomic<bool> resized_{false};
  mutable std::mutex mutex_;
  Screen last_;
  int flushes_ = 0;
};

}  // namespace term
