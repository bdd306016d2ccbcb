// A terminal for tests: fixed size until changed, no input of its own (keys
// are posted to the application), and the last flushed screen readable.
#pragma once

#include <condition_variable>
#include <mutex>

#include "term/backend.h"

namespace term {

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(int width, int height) : width_(width), height_(height) {}

  bool start(std::string*) override;
  void finish() override;
  int width() const override;
  int height() const override;
  Events waitEvents(bool block) override;
  void wake() override;
  void flush(const Screen& screen) override;

  // Any thread: a new size, shown at once as a resize would be.
  void resize(int width, int height);

  Screen lastScreen() const;
  int flushCount() const;
  // Given back by finish() and not taken over again since.
  bool finished() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int width_;
  int height_;
  bool woken_ = false;
  bool resized_ = false;
  Screen last_;
  int flushes_ = 0;
  bool finished_ = false;
};

}  // namespace term
