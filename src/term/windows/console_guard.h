// Gives the console back on every way out: the normal finish, exitProcess,
// exit() from any thread, console close and a fatal error. The back end arms
// it with the console's modes as they were before it took the console over.
#pragma once

#include "term/terminal_guard.h"

namespace term {

struct ConsoleModes {
  void* input = nullptr;   // console input handle
  void* output = nullptr;  // console output handle
  unsigned long inputMode = 0;
  unsigned long outputMode = 0;
};

// Installs the exit hooks once, then arms the guard with `saved`.
void armConsoleGuard(const ConsoleModes& saved);
// The console was given back the normal way; nothing more to do.
void disarmConsoleGuard();

}  // namespace term
