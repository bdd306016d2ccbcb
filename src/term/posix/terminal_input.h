// Keys from the terminal's input as the POSIX back ends read it: raw bytes,
// decoded by the pure decoder, with the escape delay (the start of a key
// whose sequence may not be complete waits a little for the rest).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "term/keys.h"

namespace term {

class TerminalInput {
 public:
  explicit TerminalInput(int fd) : fd_(fd) {}

  int fd() const { return fd_; }
  // How long the loop may sleep: none when not blocking, until the escape
  // delay ends when bytes wait, else no limit (-1).
  int timeoutMs(bool block) const;
  // Reads what the descriptor has; false when the terminal is gone.
  bool read();
  // The keys complete so far; with `gone`, or once the escape delay has
  // passed, whatever waits is read as it is.
  std::vector<KeyEvent> takeKeys(bool gone);

 private:
  int fd_;
  std::string pending_;
  std::chrono::steady_clock::time_point lastByte_;
};

}  // namespace term
