#include "term/headless_backend.h"

namespace term {

bool HeadlessBackend::start(std::string*) {
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = false;
  return true;
}

void HeadlessBackend::finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
}

bool HeadlessBackend::finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

int HeadlessBackend::width() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return width_;
}

int HeadlessBackend::height() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return height_;
}

Events HeadlessBackend::waitEvents(bool block) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (block) changed_.wait(lock, [&] { return woken_ || resized_; });
  woken_ = false;
  Events events;
  events.resized = resized_;
  resized_ = false;
  return events;
}

void HeadlessBackend::wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  woken_ = true;
  changed_.notify_all();
}

void HeadlessBackend::flush(const Screen& screen) {
  std::lock_guard<std::mutex> lock(mutex_);
  last_ = screen;
  ++flushes_;
}

void HeadlessBackend::resize(int width, int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  width_ = width;
  height_ = height;
  resized_ = true;
  changed_.notify_all();
}

Screen HeadlessBackend::lastScreen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_;
}

int HeadlessBackend::flushCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return flushes_;
}

}  // namespace term
