#include "term/headless_backend.h"

#include <unistd.h>

namespace term {

bool HeadlessBackend::start(int wakeFd, std::string*) {
  wakeFd_.store(wakeFd);
  return true;
}

Notices HeadlessBackend::takeNotices() {
  Notices n;
  n.resized = resized_.exchange(false);
  return n;
}

void HeadlessBackend::flush(const Screen& screen) {
  std::lock_guard<std::mutex> lock(mutex_);
  last_ = screen;
  ++flushes_;
}

void HeadlessBackend::resize(int width, int height) {
  width_.store(width);
  height_.store(height);
  resized_.store(true);
  int fd = wakeFd_.load();
  if (fd >= 0) {
    char b = 'r';
    [[maybe_unused]] ssize_t n = write(fd, &b, 1);
  }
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
