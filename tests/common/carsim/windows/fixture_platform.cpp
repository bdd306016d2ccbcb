#include <stdlib.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>

#include "fixture_platform.h"
#include "os/secure_random.h"
#include "os/windows/wide.h"

namespace carsim::fixture_sys {

std::string makeTempDir() {
  // CreateDirectoryW fails when the name exists: a folder it makes is ours.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char r[6];
    if (!os::secureRandomBytes(r, sizeof r)) return {};
    char name[32];
    std::snprintf(name, sizeof name, "carsim-%02x%02x%02x%02x%02x%02x", r[0], r[1], r[2], r[3],
                  r[4], r[5]);
    const std::wstring dir = (base / name).wstring();
    if (CreateDirectoryW(dir.c_str(), nullptr)) return os::win::narrow(dir);
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

void setEnv(const std::string& name, const std::string& value) {
  // The wide environment is what CreateProcessW hands on.
  SetEnvironmentVariableW(os::win::widen(name).c_str(), os::win::widen(value).c_str());
  _putenv_s(name.c_str(), value.c_str());
}

void killProcess(long pid) {
  if (pid <= 0) return;
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (h == nullptr) return;
  TerminateProcess(h, 1);
  WaitForSingleObject(h, 5000);
  CloseHandle(h);
}

}  // namespace carsim::fixture_sys
