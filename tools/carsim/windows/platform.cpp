#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "os/self_path.h"
#include "os/windows/command_line.h"
#include "os/windows/inherit_list.h"
#include "os/windows/wide.h"
#include "platform.h"

namespace carsim::sys {

namespace {

std::atomic<bool> gStopRequested{false};

BOOL WINAPI onConsoleEvent(DWORD) {
  gStopRequested = true;
  return TRUE;
}

constexpr const char* kDetachedCommand = "server-detached";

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

// The server is this program again, started detached with only a pipe to
// say whether it listens and the null device: it holds none of the
// starter's handles, so whoever collects the starter's output sees its end
// as soon as the starter exits.
DetachedStart startDetached(int port, const ServerMaker&) {
  const std::optional<std::string> self = os::selfExecutablePath();
  if (!self) return {false, "cannot find this program: error " + std::to_string(GetLastError())};
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE rawRead = nullptr, rawWrite = nullptr;
  if (!CreatePipe(&rawRead, &rawWrite, &inheritable, 0))
    return {false, "pipe: error " + std::to_string(GetLastError())};
  os::win::Handle readEnd(rawRead), writeEnd(rawWrite);
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  os::win::Handle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                  0, nullptr));

  os::win::InheritList inherit{writeEnd.get(), nul.get()};
  if (!inherit.ok())
    return {false, "cannot prepare the server start: error " + std::to_string(GetLastError())};
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = nul.get();
  si.StartupInfo.hStdOutput = writeEnd.get();
  si.StartupInfo.hStdError = nul.get();
  si.lpAttributeList = inherit.get();

  const std::wstring program = os::win::widen(*self);
  std::wstring line = os::win::buildCommandLine(
      program, {L"-P", std::to_wstring(port), os::win::widen(kDetachedCommand)});
  PROCESS_INFORMATION pi{};
  BOOL started =
      CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                     DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT,
                     nullptr, nullptr, &si.StartupInfo, &pi);
  if (!started) return {false, "cannot start the server: error " + std::to_string(GetLastError())};
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  writeEnd.reset();

  std::string msg;
  char buf[512];
  DWORD got = 0;
  while (ReadFile(readEnd.get(), buf, sizeof buf, &got, nullptr) && got > 0) msg.append(buf, got);
  return {true, msg};
}

bool runDetachedIfAsked(int argc, char** argv, const ServerMaker& make, int* exitCode) {
  if (argc != 4 || std::strcmp(argv[1], "-P") != 0 || std::strcmp(argv[3], kDetachedCommand) != 0)
    return false;
  int port = std::atoi(argv[2]);
  std::string error;
  auto server = make(port, &error);
  std::string msg = server ? "OK" : error;
  DWORD done = 0;
  HANDLE ready = GetStdHandle(STD_OUTPUT_HANDLE);
  WriteFile(ready, msg.data(), static_cast<DWORD>(msg.size()), &done, nullptr);
  // The starter reads until this end closes: stdout moves to the null device.
  int nulFd = _open("NUL", _O_WRONLY);
  if (nulFd >= 0) {
    _dup2(nulFd, 1);
    _close(nulFd);
  }
  SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(1)));
  if (!server) {
    *exitCode = 1;
    return true;
  }
  server->run();
  server.reset();
  *exitCode = 0;
  return true;
}

}  // namespace carsim::sys
