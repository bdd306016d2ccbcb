#include "term/terminal.h"

#include <windows.h>

#include <string>

#include "term/windows/console_backend.h"

namespace term {

std::unique_ptr<Backend> makeTerminalBackend() {
  return std::make_unique<ConsoleBackend>();
}

// The console's own size where it lets a program set it, and the escape
// sequence for terminals that honour it.
void requestWindowSize(int columns, int rows) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return;
  COORD buffer = info.dwSize;
  if (buffer.X < columns) buffer.X = SHORT(columns);
  if (buffer.Y < rows) buffer.Y = SHORT(rows);
  SetConsoleScreenBufferSize(output, buffer);
  SMALL_RECT window{0, 0, SHORT(columns - 1), SHORT(rows - 1)};
  SetConsoleWindowInfo(output, TRUE, &window);
  DWORD mode = 0;
  if (GetConsoleMode(output, &mode)) {
    SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    const std::wstring request =
        L"\x1b[8;" + std::to_wstring(rows) + L";" + std::to_wstring(columns) + L"t";
    DWORD written = 0;
    WriteConsoleW(output, request.data(), DWORD(request.size()), &written, nullptr);
    SetConsoleMode(output, mode);
  }
}

}  // namespace term
