#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <string>

#include "os/windows/wide.h"
#include "platform.h"

namespace carsim::sys {

namespace {

std::atomic<bool> gStopRequested{false};

BOOL WINAPI onConsoleEvent(DWORD) {
  gStopRequested = true;
  return TRUE;
}

}  // namespace

void watchStopRequests() {
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool stopRequested() {
  return gStopRequested;
}

long processId() {
  return static_cast<long>(GetCurrentProcessId());
}

AppendLog::AppendLog(const std::string& path) {
  // Appends of one WriteFile each land whole at the end, as O_APPEND does.
  HANDLE h = CreateFileW(os::win::widen(path).c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) handle_ = reinterpret_cast<std::intptr_t>(h);
}

AppendLog::~AppendLog() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void AppendLog::writeLine(const std::string& line) {
  if (handle_ == -1) return;
  DWORD done = 0;
  WriteFile(reinterpret_cast<HANDLE>(handle_), line.data(), static_cast<DWORD>(line.size()), &done,
            nullptr);
}

void answerStarter(const std::string& message) {
  DWORD done = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), message.data(), static_cast<DWORD>(message.size()),
            &done, nullptr);
  // The starter reads until this end closes: stdout moves to the null device.
  int nulFd = _open("NUL", _O_WRONLY);
  if (nulFd >= 0) {
    _dup2(nulFd, 1);
    _close(nulFd);
  }
  SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(1)));
}

}  // namespace carsim::sys
