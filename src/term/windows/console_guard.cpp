#include "term/windows/console_guard.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace term {
namespace {

std::atomic<bool> armed{false};
ConsoleModes savedModes;

// Leaves the alternate screen with colours reset and the cursor shown.
constexpr wchar_t kRestore[] = L"\x1b[0m\x1b[?25h\x1b[?1049l";

LONG WINAPI onFatal(EXCEPTION_POINTERS*) {
  restoreTerminalNow();
  return EXCEPTION_CONTINUE_SEARCH;
}

void restoreAtExit() {
  restoreTerminalNow();
}

}  // namespace

void armConsoleGuard(const ConsoleModes& saved) {
  static std::once_flag hooks;
  std::call_once(hooks, [] {
    std::atexit(restoreAtExit);
    SetUnhandledExceptionFilter(onFatal);
  });
  savedModes = saved;
  armed.store(true);
}

void disarmConsoleGuard() {
  armed.store(false);
}

void restoreTerminalNow() {
  if (!armed.exchange(false)) return;
  DWORD written = 0;
  WriteConsoleW(savedModes.output, kRestore, DWORD(sizeof kRestore / sizeof kRestore[0] - 1),
                &written, nullptr);
  SetConsoleMode(savedModes.output, savedModes.outputMode);
  SetConsoleMode(savedModes.input, savedModes.inputMode);
}

void exitProcess(int status) {
  restoreTerminalNow();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace term
