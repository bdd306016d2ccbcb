#include "term/windows/console_guard.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace term {
namespace {

std::atomic<bool> armed{false};
std::timed_mutex screenMutex;
std::atomic<bool> codePagePending{false};
ConsoleState saved;
CONSOLE_SCREEN_BUFFER_INFO savedScreen;
CONSOLE_CURSOR_INFO savedCursor;
std::vector<CHAR_INFO> repaint;  // the window as it was: restoring allocates nothing

// The output code page stays UTF-8 until the process ends, so that a last
// line written after the screen is given back (a fatal error, in UTF-8)
// reads right; then the console gets its own back.
void restoreOutputCodePage() {
  if (codePagePending.exchange(false)) SetConsoleOutputCP(saved.outputCodePage);
}

LONG WINAPI onFatal(EXCEPTION_POINTERS*) {
  restoreTerminalNow();
  restoreOutputCodePage();
  return EXCEPTION_CONTINUE_SEARCH;
}

void restoreAtExit() {
  restoreTerminalNow();
  restoreOutputCodePage();
}

}  // namespace

void armConsoleGuard(const ConsoleState& state) {
  static std::once_flag hooks;
  std::call_once(hooks, [] {
    std::atexit(restoreAtExit);
    SetUnhandledExceptionFilter(onFatal);
  });
  saved = state;
  if (GetConsoleScreenBufferInfo(state.output, &savedScreen)) {
    const SMALL_RECT& w = savedScreen.srWindow;
    const COORD size{SHORT(w.Right - w.Left + 1), SHORT(w.Bottom - w.Top + 1)};
    repaint.resize(size_t(size.X) * size_t(size.Y));
    SMALL_RECT region = w;
    if (!ReadConsoleOutputW(state.output, repaint.data(), size, COORD{0, 0}, &region)) {
      repaint.clear();
    }
  } else {
    repaint.clear();
  }
  if (!GetConsoleCursorInfo(state.output, &savedCursor)) savedCursor = {25, TRUE};
  codePagePending.store(true);
  armed.store(true);
}

void disarmConsoleGuard() {
  armed.store(false);
}

std::unique_lock<std::timed_mutex> holdShownScreen(bool* shown) {
  std::unique_lock<std::timed_mutex> lock(screenMutex);
  *shown = armed.load();
  return lock;
}

void restoreTerminalNow() {
  // A frame being written is let finish; a thread that died holding the
  // lock (a fatal error) does not keep the console from coming back.
  std::unique_lock<std::timed_mutex> lock(screenMutex, std::defer_lock);
  (void)lock.try_lock_for(std::chrono::milliseconds(500));
  if (!armed.exchange(false)) return;
  // Showing the buffer that was active brings back the previous screen; the
  // program's own is left behind as it is. What the window showed is also
  // written back with the cursor where it was: the console has it already,
  // but Wine's console in a terminal keeps drawing the last buffer it
  // showed, and its standard output follows whichever buffer is shown.
  SetConsoleActiveScreenBuffer(saved.output);
  if (!repaint.empty()) {
    SMALL_RECT region = savedScreen.srWindow;
    const COORD size{SHORT(region.Right - region.Left + 1), SHORT(region.Bottom - region.Top + 1)};
    WriteConsoleOutputW(saved.output, repaint.data(), size, COORD{0, 0}, &region);
  }
  SetConsoleTextAttribute(saved.output, savedScreen.wAttributes);
  SetConsoleCursorPosition(saved.output, savedScreen.dwCursorPosition);
  SetConsoleCursorInfo(saved.output, &savedCursor);
  SetConsoleMode(saved.output, saved.outputMode);
  SetConsoleMode(saved.input, saved.inputMode);
  SetConsoleCP(saved.inputCodePage);
}

void restoreConsoleBeforeEnd() {
  restoreTerminalNow();
  restoreOutputCodePage();
}

void exitProcess(int status) {
  restoreTerminalNow();
  std::fflush(nullptr);
  restoreOutputCodePage();
  std::_Exit(status);
}

}  // namespace term
