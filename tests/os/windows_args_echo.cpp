// Helper started by the process tests: prints each argument it received as
// "[utf-8]" on a line of its own, whether its stdin is empty, a line on
// stderr, and its own path when asked; exits with the code "exit=N" names.
// "--leave-holder" first starts a copy of itself that inherits stdout and
// sleeps ("--sleep"), as a server left behind by a tool would, and prints
// its process id. "--sleep-ms N" prints "asleep" and sleeps N ms, holding
// its own program file as a server does. "--replace-self FILE" puts FILE's
// bytes in place of this running program as a self-update does;
// "--replace-self-held FILE MS new|bak" does the same while a copy of this
// program ("--hold PATH MS") holds the new file, or the ".bak" an earlier
// update left, open without delete sharing for MS ms, as an antivirus
// scanning it does; "--remove-replaced" does what the next start does.
#include <windows.h>

#include <cwchar>
#include <string>

#include "os/files.h"
#include "os/self_path.h"
#include "os/self_replace.h"
#include "os/windows/program_swap.h"
#include "os/windows/wide.h"
#include "os/windows/write_beside.h"

namespace {

std::string utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

void put(DWORD which, const std::string& s) {
  DWORD done = 0;
  WriteFile(GetStdHandle(which), s.data(), static_cast<DWORD>(s.size()), &done, nullptr);
}

}  // namespace

// A copy of this program that shares our stdout and outlives us.
void leaveHolder() {
  wchar_t self[MAX_PATH * 4];
  GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring line = L"\"" + std::wstring(self) + L"\" --sleep";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    put(STD_OUTPUT_HANDLE, "holder:" + std::to_string(pi.dwProcessId) + "\n");
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

// A copy of this program that holds `file` for `ms` milliseconds; its
// process once it has the file open.
HANDLE startHolder(const std::string& file, const wchar_t* ms) {
  wchar_t self[MAX_PATH * 4];
  GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring line =
      L"\"" + std::wstring(self) + L"\" --hold \"" + os::win::widen(file) + L"\" " + ms;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return nullptr;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  BOOL started =
      CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(writeEnd);
  char said[5] = {};
  DWORD got = 0;
  if (started) ReadFile(readEnd, said, sizeof said, &got, nullptr);
  CloseHandle(readEnd);
  if (!started) return nullptr;
  CloseHandle(pi.hThread);
  if (std::string(said, got) != "held") {
    TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    return nullptr;
  }
  return pi.hProcess;
}

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wstring(argv[1]) == L"--sleep") {
    Sleep(30000);
    return 0;
  }
  if (argc == 3 && std::wstring(argv[1]) == L"--sleep-ms") {
    put(STD_OUTPUT_HANDLE, "asleep\n");
    Sleep(static_cast<DWORD>(std::wcstol(argv[2], nullptr, 10)));
    return 0;
  }
  if (argc == 3 && std::wstring(argv[1]) == L"--replace-self") {
    auto bytes = os::readWholeFile(utf8(argv[2]));
    auto self = os::selfExecutablePath();
    bool ok = bytes && self && os::replaceRunningExecutable(*self, *bytes);
    put(STD_OUTPUT_HANDLE, ok ? "replaced\n" : "not replaced\n");
    return ok ? 0 : 1;
  }
  if (argc == 4 && std::wstring(argv[1]) == L"--hold") {
    // Read access, sharing reading only, as a scanner may open a file.
    HANDLE h = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    put(STD_OUTPUT_HANDLE, "held");
    Sleep(static_cast<DWORD>(std::wcstol(argv[3], nullptr, 10)));
    CloseHandle(h);
    return 0;
  }
  if (argc == 5 && std::wstring(argv[1]) == L"--replace-self-held") {
    auto bytes = os::readWholeFile(utf8(argv[2]));
    auto self = os::selfExecutablePath();
    auto fresh = bytes && self ? os::win::writeNewBeside(*self, *bytes) : std::nullopt;
    const bool holdNew = std::wstring(argv[4]) == L"new";
    HANDLE holder = fresh ? startHolder(holdNew ? *fresh : *self + ".bak", argv[3]) : nullptr;
    bool ok = holder && os::win::moveNewProgramIntoPlace(*fresh, *self);
    put(STD_OUTPUT_HANDLE, !holder ? "not held\n" : ok ? "replaced\n" : "not replaced\n");
    if (holder) {
      WaitForSingleObject(holder, 30000);
      CloseHandle(holder);
    }
    return ok ? 0 : 1;
  }
  if (argc == 2 && std::wstring(argv[1]) == L"--remove-replaced") {
    os::removeReplacedExecutable(os::selfExecutablePath().value_or(""));
    return 0;
  }
  if (argc >= 2 && std::wstring(argv[1]) == L"--leave-holder") leaveHolder();
  int code = 0;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    if (a.rfind(L"exit=", 0) == 0) code = std::wcstol(a.c_str() + 5, nullptr, 10);
    if (a == L"--self-path")
      put(STD_OUTPUT_HANDLE, "self:" + os::selfExecutablePath().value_or("?") + "\n");
    if (a == L"--cwd") {
      wchar_t dir[MAX_PATH * 4] = L"";
      if (GetCurrentDirectoryW(MAX_PATH * 4, dir) >= MAX_PATH * 4) dir[0] = L'\0';
      put(STD_OUTPUT_HANDLE, "cwd:" + utf8(dir) + "\n");
    }
    put(STD_OUTPUT_HANDLE, "[" + utf8(argv[i]) + "]\n");
  }
  char c;
  DWORD got = 0;
  BOOL read = ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr);
  put(STD_OUTPUT_HANDLE, read && got == 0 ? "stdin:empty\n" : "stdin:not empty\n");
  put(STD_ERROR_HANDLE, "to stderr\n");
  return code;
}
