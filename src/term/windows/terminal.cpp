#include "term/terminal.h"

#include <windows.h>

#include <string>

#include "term/console_size.h"
#include "term/windows/console_backend.h"

namespace term {
namespace {

// What the console says of its window, for the pure decision.
ConsoleFacts consoleFacts(HANDLE output, const CONSOLE_SCREEN_BUFFER_INFO& info) {
  ConsoleFacts facts;
  if (const HWND window = GetConsoleWindow()) {
    wchar_t name[64] = {};
    const int n = GetClassNameW(window, name, 64);
    std::string ascii;
    for (int i = 0; i < n; ++i) ascii.push_back(name[i] < 0x80 ? char(name[i]) : '?');
    facts.window = consoleWindowOfClass(ascii);
    facts.windowVisible = IsWindowVisible(window) != FALSE;
  }
  const COORD largest = GetLargestConsoleWindowSize(output);
  facts.largest = {largest.X, largest.Y};
  facts.buffer = {info.dwSize.X, info.dwSize.Y};
  facts.shown = {info.srWindow.Right - info.srWindow.Left + 1,
                 info.srWindow.Bottom - info.srWindow.Top + 1};
  facts.shownTop = info.srWindow.Top;
  return facts;
}

}  // namespace

std::unique_ptr<Backend> makeTerminalBackend() {
  return std::make_unique<ConsoleBackend>();
}

// The console's own size where its window follows, the escape sequence where
// a terminal may honour it; neither into a pseudoconsole (term/console_size.h).
void requestWindowSize(int columns, int rows) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return;
  const WindowSizePlan plan = windowSizePlan(consoleFacts(output, info), {columns, rows});
  if (const auto& resize = plan.resize) {
    SetConsoleScreenBufferSize(output,
                               COORD{SHORT(resize->buffer.columns), SHORT(resize->buffer.rows)});
    SMALL_RECT window{0, SHORT(resize->top), SHORT(resize->window.columns - 1),
                      SHORT(resize->top + resize->window.rows - 1)};
    SetConsoleWindowInfo(output, TRUE, &window);
  }
  DWORD mode = 0;
  if (plan.escapeRequest && GetConsoleMode(output, &mode) &&
      SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    const std::wstring request =
        L"\x1b[8;" + std::to_wstring(rows) + L";" + std::to_wstring(columns) + L"t";
    DWORD written = 0;
    WriteConsoleW(output, request.data(), DWORD(request.size()), &written, nullptr);
    SetConsoleMode(output, mode);
    // A console that does not know the sequence moves the cursor past it.
    SetConsoleCursorPosition(output, info.dwCursorPosition);
  }
}

}  // namespace term
