#include "term/posix/wake_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "os/posix/descriptors.h"

namespace term {

WakePipe::WakePipe() {
  if (std::optional<os::Pipe> pipe = os::openPipe(true)) {
    read_ = std::move(pipe->read);
    write_ = std::move(pipe->write);
  }
}

void WakePipe::wake() const {
  if (write_.get() < 0) return;
  char b = 'w';
  [[maybe_unused]] ssize_t n = write(write_.get(), &b, 1);
}

WakePipe::Ready WakePipe::wait(int inputFd, int timeoutMs) {
  Ready ready;
  pollfd fds[2] = {{read_.get(), POLLIN, 0}, {inputFd, POLLIN, 0}};
  nfds_t n = inputFd >= 0 ? 2 : 1;
  int r = poll(fds, n, timeoutMs);
  if (r < 0 && errno != EINTR) {
    ready.failed = true;
    return ready;
  }
  char buf[64];
  while (read(read_.get(), buf, sizeof buf) > 0) {
  }
  if (r > 0 && n == 2) {
    ready.input = (fds[1].revents & POLLIN) != 0;
    ready.hangup = (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }
  return ready;
}

}  // namespace term
