// Descriptors made the way every POSIX system takes: the call that makes
// one, then fcntl for its flags. pipe2, accept4 and SOCK_CLOEXEC are not
// everywhere, and the lines that run here are the lines that run there.
#pragma once

#include <optional>

#include "os/posix/unique_fd.h"

namespace os {

// Both false with errno set.
bool setCloseOnExec(int fd);
bool setNonBlocking(int fd, bool on = true);

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// A pipe whose ends are closed on exec (and non-blocking when asked);
// nothing, with errno set, when it cannot be made.
std::optional<Pipe> openPipe(bool nonBlocking);

}  // namespace os
