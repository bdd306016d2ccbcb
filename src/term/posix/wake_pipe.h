// The POSIX event loop's sleep: poll() on a self-pipe that any thread (and a
// signal handler) can write a byte to, and on the terminal's input.
#pragma once

#include "os/posix/unique_fd.h"

namespace term {

class WakePipe {
 public:
  WakePipe();  // check ok(): making the pipe can fail

  bool ok() const { return read_.get() >= 0; }
  // Written to by wake(); handed to signal handlers, which may write too.
  int writeFd() const { return write_.get(); }
  // Any thread, async-signal-safe.
  void wake() const;

  struct Ready {
    bool input = false;   // the input descriptor can be read without blocking
    bool hangup = false;  // the input descriptor is gone or in error
    bool failed = false;  // poll itself failed
  };
  // Sleeps until a wake-up, input on `inputFd` (-1: none), or `timeoutMs`
  // (-1: no limit) has passed. Wake-ups so far are used up.
  Ready wait(int inputFd, int timeoutMs);

 private:
  os::UniqueFd read_;
  os::UniqueFd write_;
};

}  // namespace term
