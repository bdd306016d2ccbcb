#include "os/posix/socket_setup.h"

#include <unistd.h>

#include <cerrno>

#include "os/posix/descriptors.h"

namespace os {

namespace {

// Closes fd on failure, keeping the failure's errno.
int ownedOrClosed(int fd, bool makeBlocking) {
  if (fd < 0) return -1;
  bool ok = setCloseOnExec(fd) && (!makeBlocking || setNonBlocking(fd, false));
#if !defined(MSG_NOSIGNAL) && defined(SO_NOSIGPIPE)
  const int one = 1;
  ok = ok && ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one) == 0;
#endif
  if (ok) return fd;
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return -1;
}

}  // namespace

int newSocket(int family, int type, int protocol) {
  return ownedOrClosed(::socket(family, type, protocol), false);
}

int acceptConnection(int listener) {
  for (;;) {
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0 && errno == EINTR) continue;
    // Some systems pass a listener's O_NONBLOCK on to what it accepts.
    return ownedOrClosed(fd, true);
  }
}

}  // namespace os
