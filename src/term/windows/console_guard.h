// Gives the console back on every way out: the normal finish, exitProcess,
// exit() from any thread, console close and a fatal error. The back end arms
// it with the console as it was before it took the console over.
#pragma once

#include <mutex>

#include "term/terminal_guard.h"

namespace term {

struct ConsoleState {
  void* input = nullptr;   // console input handle
  void* output = nullptr;  // the screen buffer that was active, shown again on restore
  unsigned long inputMode = 0;
  unsigned long outputMode = 0;
  unsigned inputCodePage = 0;
  unsigned outputCodePage = 0;
};

// Installs the exit hooks once, then arms the guard with `saved`.
void armConsoleGuard(const ConsoleState& saved);
// The console was given back the normal way; the output code page still
// goes back when the process ends.
void disarmConsoleGuard();
// Held while the program's screen is written, so that the console is not
// given back in the middle of a frame; `shown` says whether the program's
// screen is still the one shown (nothing may be written once it is not).
std::unique_lock<std::timed_mutex> holdShownScreen(bool* shown);
// Everything back, the output code page too: the process ends right after.
void restoreConsoleBeforeEnd();

}  // namespace term
