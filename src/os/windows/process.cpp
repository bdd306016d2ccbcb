#include "os/process.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <initializer_list>
#include <optional>
#include <vector>

#include "os/windows/command_line.h"
#include "os/windows/inherit_list.h"
#include "os/windows/wide.h"

namespace os {

namespace {

// How much a left-behind background process may still add once the child
// has ended; it is not waited for.
constexpr size_t kDrainLimit = 1 << 20;
constexpr DWORD kPipeBuffer = 64 * 1024;
constexpr DWORD kPollMs = 20;

// Ends a child that is still running when the scope is left early.
class ChildGuard {
 public:
  explicit ChildGuard(HANDLE process) : process_(process) {}
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;
  ~ChildGuard() {
    if (armed_) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, INFINITE);
    }
  }
  void ended() { armed_ = false; }

 private:
  HANDLE process_;
  bool armed_ = true;
};

bool startsWithNoCase(const std::wstring& s, const std::wstring& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::towupper(s[i]) != std::towupper(prefix[i])) return false;
  }
  return true;
}

// This process's environment with libraryDir first on PATH, as a block of
// NUL-ended entries. Executables find DLLs beside themselves anyway; PATH
// also reaches what the child starts in turn.
std::wstring childEnvironment(const std::string& libraryDir) {
  std::wstring block;
  std::wstring dir = win::widen(libraryDir);
  bool pathSeen = false;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* e = env; *e != L'\0'; e += wcslen(e) + 1) {
      std::wstring entry(e);
      if (!dir.empty() && startsWithNoCase(entry, L"PATH=")) {
        std::wstring old = entry.substr(5);
        entry = entry.substr(0, 5) + dir + (old.empty() ? L"" : L";" + old);
        pathSeen = true;
      }
      block += entry;
      block += L'\0';
    }
    FreeEnvironmentStringsW(env);
  }
  if (!dir.empty() && !pathSeen) {
    block += L"PATH=" + dir;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// Reads what the pipe holds now without blocking; false once the pipe is
// broken (every writer gone) or failed.
bool readAvailable(HANDLE pipe, std::string* out, size_t limit) {
  char buf[4096];
  while (limit > 0) {
    DWORD avail = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &avail, nullptr)) return false;
    if (avail == 0) return true;
    DWORD want = static_cast<DWORD>(std::min<size_t>({sizeof buf, avail, limit}));
    DWORD got = 0;
    if (!ReadFile(pipe, buf, want, &got, nullptr)) return false;
    out->append(buf, got);
    limit -= got;
  }
  return true;
}

// Starts `path args...` with in, out and err (inheritable) as its standard
// handles and nothing else of ours; flags go to CreateProcessW, env is a
// wide environment block (null: ours) and dir its current folder (empty:
// ours). The program is named exactly: no search along PATH, no command
// shell.
bool startChild(const std::string& path, const std::vector<std::string>& args, HANDLE in,
                HANDLE out, HANDLE err, DWORD flags, wchar_t* env, const std::wstring& dir,
                PROCESS_INFORMATION* pi, std::string* error) {
  // Each handle once in the list.
  std::optional<win::InheritList> inherit;
  if (err == out || err == in) {
    inherit.emplace(std::initializer_list<HANDLE>{in, out});
  } else {
    inherit.emplace(std::initializer_list<HANDLE>{in, out, err});
  }
  if (!inherit->ok()) {
    *error = win::errorText("cannot prepare process start", GetLastError());
    return false;
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in;
  si.StartupInfo.hStdOutput = out;
  si.StartupInfo.hStdError = err;
  si.lpAttributeList = inherit->get();

  const std::wstring program = win::widen(path);
  std::vector<std::wstring> wideArgs;
  for (const auto& a : args) wideArgs.push_back(win::widen(a));
  std::wstring line = win::buildCommandLine(program, wideArgs);
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                      flags | EXTENDED_STARTUPINFO_PRESENT, env,
                      dir.empty() ? nullptr : dir.c_str(), &si.StartupInfo, pi)) {
    *error = win::errorText("start " + path, GetLastError());
    return false;
  }
  return true;
}

}  // namespace

ProcessOutcome runAndCollect(const std::string& path, const std::vector<std::string>& args,
                             const std::string& libraryDir) {
  ProcessOutcome out;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

  HANDLE rawRead = nullptr, rawWrite = nullptr;
  if (!CreatePipe(&rawRead, &rawWrite, &inheritable, kPipeBuffer)) {
    out.error = win::errorText("pipe", GetLastError());
    return out;
  }
  win::Handle readEnd(rawRead);
  win::Handle writeEnd(rawWrite);
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

  win::Handle nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!nul.valid()) {
    out.error = win::errorText("open NUL", GetLastError());
    return out;
  }

  std::wstring env = childEnvironment(libraryDir);

  // The current folder is on the loader's DLL search path as well: the
  // child's is libraryDir, never wherever the user started this program (a
  // downloads folder holds whatever was put there). A server the child
  // leaves running keeps it as its own.
  const std::wstring currentDir = win::widen(libraryDir);

  PROCESS_INFORMATION pi{};
  if (!startChild(path, args, nul.get(), writeEnd.get(), writeEnd.get(),
                  CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, env.data(), currentDir, &pi,
                  &out.error)) {
    return out;
  }
  out.started = true;
  win::Handle process(pi.hProcess);
  win::Handle thread(pi.hThread);
  ChildGuard child(process.get());
  // Only the child holds the write end now: the pipe breaks when it (and
  // whatever it left running) has closed it.
  writeEnd.reset();
  nul.reset();

  bool pipeOpen = true;
  for (;;) {
    if (pipeOpen) pipeOpen = readAvailable(readEnd.get(), &out.output, kDrainLimit);
    DWORD w = WaitForSingleObject(process.get(), pipeOpen ? kPollMs : INFINITE);
    if (w == WAIT_OBJECT_0) break;
    if (w == WAIT_FAILED) {
      out.error = win::errorText("wait", GetLastError());
      return out;
    }
  }
  child.ended();
  if (pipeOpen) readAvailable(readEnd.get(), &out.output, kDrainLimit);

  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) {
    out.error = win::errorText("exit code", GetLastError());
    return out;
  }
  // Windows has no signals: an ended process always has an exit code.
  out.exited = true;
  out.exitStatus = static_cast<int>(code);
  return out;
}

DetachedOutcome startDetached(const std::string& path, const std::vector<std::string>& args) {
  DetachedOutcome out;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE rawRead = nullptr, rawWrite = nullptr;
  if (!CreatePipe(&rawRead, &rawWrite, &inheritable, 0)) {
    out.error = win::errorText("pipe", GetLastError());
    return out;
  }
  win::Handle readEnd(rawRead);
  win::Handle writeEnd(rawWrite);
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  win::Handle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                              nullptr));
  if (!nul.valid()) {
    out.error = win::errorText("open NUL", GetLastError());
    return out;
  }

  // Without a console and in a process group of its own: Ctrl+C or
  // Ctrl+Break in ours never reaches it.
  PROCESS_INFORMATION pi{};
  if (!startChild(path, args, nul.get(), writeEnd.get(), nul.get(),
                  DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, std::wstring(), &pi,
                  &out.error)) {
    return out;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  out.started = true;
  // Only the child holds the write end now.
  writeEnd.reset();
  nul.reset();

  char buf[512];
  DWORD got = 0;
  while (ReadFile(readEnd.get(), buf, sizeof buf, &got, nullptr) && got > 0) {
    out.output.append(buf, got);
  }
  return out;
}

}  // namespace os
