// The terminal is given back on every way out of the process. The platform's
// back end arms this when it takes the terminal over.
#pragma once

namespace term {

// Restores the terminal if it is still taken over (safe from any thread and,
// on POSIX, from signal handlers).
void restoreTerminalNow();

// Restores the terminal and ends the process with `status` at once.
[[noreturn]] void exitProcess(int status);

}  // namespace term
