#include "os/self_replace.h"

#include <cstring>
#include <vector>

#include "os/busy_retry.h"
#include "os/windows/program_swap.h"
#include "os/windows/wide.h"
#include "os/windows/write_beside.h"

namespace os {
namespace win {
namespace {

// An antivirus opens a program just written, or just renamed, to scan it,
// and may hold it for a moment without delete sharing: a scan takes a
// second or two.
constexpr auto kHeldAtMost = std::chrono::seconds(5);

// What a move or an open for one fails with while another program holds
// the file (or, replacing a ".bak", the file at the new name).
Attempt outcome(bool ok) {
  if (ok) return Attempt::done;
  switch (GetLastError()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
      return Attempt::busy;
    default:
      return Attempt::failed;
  }
}

// Opened for moving it, the path itself and shared as a move opens it:
// once this handle holds the right to delete, nobody can open the file
// without delete sharing, so no scanner can block a later move through it.
// Nothing and the error when it stays held.
Handle openToMove(const std::wstring& path, DWORD& error) {
  Handle h;
  retryWhileBusy(kHeldAtMost, [&] {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    h = Handle(CreateFileW(path.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    error = GetLastError();
    return outcome(h.valid());
  });
  return h;
}

// The open file to a new name, replacing what is there only when asked (a
// ".bak" that is itself held is tried again).
bool moveOpen(HANDLE h, const std::wstring& to, bool replace) {
  std::vector<unsigned char> buf(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
  info->ReplaceIfExists = replace;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, to.c_str(), (to.size() + 1) * sizeof(wchar_t));
  return retryWhileBusy(kHeldAtMost, [&] {
           return outcome(
               SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buf.size())));
         }) == Attempt::done;
}

// The new file goes; through its handle where there is one, which a scanner
// still reading it does not stop.
void discard(Handle& h, const std::wstring& path) {
  if (h.valid()) {
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(h.get(), FileDispositionInfo, &gone, sizeof gone);
    h.reset();
  }
  DeleteFileW(path.c_str());
}

}  // namespace

bool moveNewProgramIntoPlace(const std::string& fresh, const std::string& path) {
  // 1. The new program held for the moves.
  const std::wstring wfresh = widen(fresh);
  const std::wstring wpath = widen(path);
  const std::wstring wbak = widen(path + ".bak");
  DWORD error = 0;
  Handle next = openToMove(wfresh, error);
  if (!next.valid()) {
    discard(next, wfresh);
    return false;
  }
  // 2. The running program aside: it can be moved, not overwritten. Held
  // too, so that it can always go back.
  Handle running = openToMove(wpath, error);
  const bool hadProgram = running.valid();
  if (!hadProgram && error != ERROR_FILE_NOT_FOUND) {
    discard(next, wfresh);
    return false;
  }
  if (hadProgram && !moveOpen(running.get(), wbak, true)) {
    discard(next, wfresh);
    return false;
  }
  // 3. The new one into its place; should that fail, the old one goes back.
  if (!moveOpen(next.get(), wpath, false)) {
    if (hadProgram) moveOpen(running.get(), wpath, false);
    discard(next, wfresh);
    return false;
  }
  return true;
}

}  // namespace win

bool replaceRunningExecutable(const std::string& path, std::span<const char> data) {
  // The new program, whole and on disk, beside the running one first.
  auto fresh = win::writeNewBeside(path, data);
  return fresh && win::moveNewProgramIntoPlace(*fresh, path);
}

void removeReplacedExecutable(const std::string& path) {
  DeleteFileW(win::widen(path + ".bak").c_str());
}

}  // namespace os
