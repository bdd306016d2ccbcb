// Puts the terminal back on every way out: a normal finish, exit() or
// quick_exit() from any thread, and fatal signals (restored, then the signal is raised again).
// SIGINT and SIGWINCH are turned into notices for the event loop.
#pragma once

#include <string>

#include "term/terminal_guard.h"

namespace term {

class TerminalGuard {
 public:
  // Saves the terminal's modes and installs the handlers. `wakeFd` gets a
  // byte for every SIGINT or SIGWINCH.
  TerminalGuard(int wakeFd);
  ~TerminalGuard();  // restores and puts the old handlers back
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // The bytes that leave full-screen mode (from the terminal's description),
  // written on an abnormal way out.
  void setRestoreSequence(const std::string& bytes);
  // The terminal has been given back the normal way; nothing more to do.
  void disarm();

  static bool takeResized();
  static bool takeInterrupted();
};

}  // namespace term
