// Sockets of this process alone: closed on exec, and a peer that goes away
// mid-write makes a failed write rather than a SIGPIPE.
#pragma once

#include <sys/socket.h>

namespace os {

// socket() with those properties; -1 with errno set.
int newSocket(int family, int type, int protocol);

// accept() with those properties, blocking whatever the listener is; -1
// with errno set (EAGAIN when a non-blocking listener has nothing).
int acceptConnection(int listener);

// The flags every send() takes: where the system has no per-call flag,
// newSocket and acceptConnection have set the socket option instead.
#if defined(MSG_NOSIGNAL)
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

}  // namespace os
