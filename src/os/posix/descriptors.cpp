#include "os/posix/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace os {

bool setCloseOnExec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  return flags >= 0 && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

bool setNonBlocking(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

std::optional<Pipe> openPipe(bool nonBlocking) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  Pipe p{UniqueFd(fds[0]), UniqueFd(fds[1])};
  for (int fd : fds) {
    if (!setCloseOnExec(fd) || (nonBlocking && !setNonBlocking(fd))) return std::nullopt;
  }
  return p;
}

}  // namespace os
