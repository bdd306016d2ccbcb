#include "os/self_replace.h"

#include "os/windows/wide.h"
#include "os/windows/write_beside.h"

namespace os {

bool replaceRunningExecutable(const std::string& path, std::span<const char> data) {
  // 1. The new program, whole and on disk, beside the running one.
  auto fresh = win::writeNewBeside(path, data);
  if (!fresh) return false;
  const std::wstring wfresh = win::widen(*fresh);
  const std::wstring wpath = win::widen(path);
  const std::wstring wbak = win::widen(path + ".bak");
  // 2. The running program aside: it can be moved, not overwritten.
  bool hadProgram = GetFileAttributesW(wpath.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (hadProgram && !MoveFileExW(wpath.c_str(), wbak.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(wfresh.c_str());
    return false;
  }
  // 3. The new one into its place; should that fail, the old one goes back.
  if (!MoveFileExW(wfresh.c_str(), wpath.c_str(), MOVEFILE_WRITE_THROUGH)) {
    if (hadProgram) MoveFileExW(wbak.c_str(), wpath.c_str(), MOVEFILE_WRITE_THROUGH);
    DeleteFileW(wfresh.c_str());
    return false;
  }
  return true;
}

void removeReplacedExecutable(const std::string& path) {
  DeleteFileW(win::widen(path + ".bak").c_str());
}

}  // namespace os
