// console_grow.exe SIGNAL_FILE COLUMNS ROWS PROGRAM
// Starts PROGRAM in this console and, once SIGNAL_FILE exists, grows the
// console's active screen buffer and its window to COLUMNS x ROWS, as a
// real console does when the user drags its corner; ends with PROGRAM's
// status. Wine's console in a terminal never sees the terminal grow, so a
// test grows the terminal and then asks this for the console.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

bool grow(SHORT columns, SHORT rows) {
  const HANDLE out =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  CONSOLE_SCREEN_BUFFER_INFO info;
  bool ok = GetConsoleScreenBufferInfo(out, &info) != FALSE;
  if (ok) {
    const COORD size{columns, info.dwSize.Y > rows ? info.dwSize.Y : rows};
    const SMALL_RECT window{0, 0, SHORT(columns - 1), SHORT(rows - 1)};
    ok = SetConsoleScreenBufferSize(out, size) && SetConsoleWindowInfo(out, TRUE, &window);
  }
  CloseHandle(out);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) return 64;
  // Ctrl+C is the program's.
  SetConsoleCtrlHandler(nullptr, TRUE);
  std::wstring line = L"\"" + std::wstring(argv[4]) + L"\"";
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(argv[4], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                      &child)) {
    return 65;
  }
  CloseHandle(child.hThread);
  bool grown = false;
  while (WaitForSingleObject(child.hProcess, 100) == WAIT_TIMEOUT) {
    if (!grown && GetFileAttributesW(argv[1]) != INVALID_FILE_ATTRIBUTES) {
      grown = true;
      if (!grow(SHORT(std::wcstol(argv[2], nullptr, 10)), SHORT(std::wcstol(argv[3], nullptr, 10))))
        return 66;
    }
  }
  DWORD status = 1;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  return int(status);
}
