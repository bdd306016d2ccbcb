#include "os/self_replace.h"

#include "os/files.h"
#include "os/secure_random.h"
#include "os/windows/wide.h"

namespace os {

bool replaceRunningExecutable(const std::string& path, std::span<const char> data) {
  unsigned char tag[8];
  if (!secureRandomBytes(tag, sizeof tag)) return false;
  std::string fresh = path + ".new-";
  for (unsigned char b : tag) fresh += "0123456789abcdef"[b & 15];
  const std::wstring wpath = win::widen(path);
  const std::wstring wfresh = win::widen(fresh);
  const std::wstring wbak = win::widen(path + ".bak");

  // 1. The new program, whole and on disk, beside the running one.
  {
    win::Handle f(CreateFileW(wfresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.valid()) return false;
    const char* p = data.data();
    size_t left = data.size();
    bool ok = true;
    while (ok && left > 0) {
      DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
      DWORD done = 0;
      ok = WriteFile(f.get(), p, chunk, &done, nullptr) && done > 0;
      p += done;
      left -= done;
    }
    ok = ok && FlushFileBuffers(f.get());
    f.reset();
    if (!ok) {
      DeleteFileW(wfresh.c_str());
      return false;
    }
  }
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
