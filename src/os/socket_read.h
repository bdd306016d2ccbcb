// The one read each platform provides; the reads built on it are the same
// everywhere (socket_streams.cpp).
#pragma once

#include <cstddef>
#include <string>

#include "os/socket.h"

namespace os::detail {

// One read of at most `max` bytes: the count, 0 at an orderly close, -1 on an
// error (said in `error`).
long long recvSome(const Socket& s, char* buf, size_t max, std::string* error);

}  // namespace os::detail
