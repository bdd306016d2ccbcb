// The terminal taken over on POSIX, as both back ends do it: the checks that
// it can be, the guard that gives it back on every way out, raw mode, the
// size from the driver, and the loop's wait over the keys, the wake-up pipe
// and the signals. A back end keeps only how it draws.
#pragma once

#include <memory>
#include <string>

#include "term/backend.h"
#include "term/posix/terminal_guard.h"
#include "term/posix/terminal_input.h"
#include "term/posix/wake_pipe.h"

namespace term {

class TerminalSession {
 public:
  TerminalSession();
  ~TerminalSession();  // gives the terminal back if it is still taken
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Whether the terminal can be taken over at all: the wake-up pipe was made
  // and standard input and output are a terminal. False with the reason.
  bool usable(std::string* error) const;
  // Saves the terminal's modes and arms the guard: from here every way out
  // puts them back. SIGINT and SIGWINCH become events of wait().
  void takeOver();
  // Keys as bytes, one at a time, nothing echoed, no signals from keys
  // (Ctrl+C comes as a key), no translation of CR or flow control. For a
  // back end that has no library to set the modes.
  bool enterRawMode();
  // The bytes that leave full-screen mode, written when the guard gives the
  // terminal back.
  void setRestoreSequence(const std::string& bytes);
  // Gives the terminal back: the restore sequence is written, the saved
  // modes put back and the handlers go.
  void giveBack();
  // The back end has given the terminal back itself: only the handlers go.
  void release();
  bool active() const { return guard_ != nullptr; }

  // The terminal's size from the driver; false when it cannot say.
  static bool windowSize(int* columns, int* rows);

  // Any thread, also before takeOver(): the current or next wait() returns.
  void wake() const { wake_.wake(); }
  // Keys read while the terminal is taken, the terminal gone, an interrupt,
  // a change of size; with `block`, sleeps until one of them or a wake().
  Events wait(bool block);

 private:
  WakePipe wake_;
  TerminalInput input_;
  std::unique_ptr<TerminalGuard> guard_;
};

}  // namespace term
