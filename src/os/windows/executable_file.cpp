#include "os/executable_file.h"

#include "os/windows/wide.h"

namespace os {

// Windows has no execute bit: a regular file that can be opened for reading
// is what CreateProcessW will try to run.
bool isExecutableFile(const std::string& path, std::string* why) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(win::widen(path).c_str(), GetFileExInfoStandard, &info)) {
    if (why) *why = win::errorText(path, GetLastError());
    return false;
  }
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
    if (why) *why = path + ": not a regular file";
    return false;
  }
  win::Handle f(CreateFileW(win::widen(path).c_str(), GENERIC_READ | GENERIC_EXECUTE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.valid()) {
    if (why) *why = win::errorText(path + ": not executable", GetLastError());
    return false;
  }
  return true;
}

}  // namespace os
