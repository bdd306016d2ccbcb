#include "term/terminal.h"

#include <windows.h>

#include <string>

#include "term/windows/console_backend.h"

namespace term {

std::unique_ptr<Backend> makeTerminalBackend() {
  return std::make_unique<ConsoleBackend>();
}

// The console's own size where it lets a program set it, no larger than the
// largest window the console can show (a console in a terminal, as Wine's
// is, offers the terminal's size: asking for more would only make it report
// a window the terminal does not have), and the escape sequence for
// terminals that honour it.
void requestWindowSize(int columns, int rows) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return;
  const COORD largest = GetLargestConsoleWindowSize(output);
  const int w = columns < largest.X ? columns : largest.X;
  const int h = rows < largest.Y ? rows : largest.Y;
  const int shownW = info.srWindow.Right - info.srWindow.Left + 1;
  const int shownH = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (w > 0 && h > 0 && (w > shownW || h > shownH)) {
    // The buffer first: a window is never larger than its buffer.
    COORD buffer = info.dwSize;
    if (buffer.X < w) buffer.X = SHORT(w);
    if (buffer.Y < h) buffer.Y = SHORT(h);
    SetConsoleScreenBufferSize(output, buffer);
    const SHORT top = SHORT(info.srWindow.Top + h <= buffer.Y ? info.srWindow.Top : buffer.Y - h);
    SMALL_RECT window{0, top, SHORT(w - 1), SHORT(top + h - 1)};
    SetConsoleWindowInfo(output, TRUE, &window);
  }
  DWORD mode = 0;
  if (GetConsoleMode(output, &mode) &&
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
