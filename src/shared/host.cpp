#include "shared/host.h"

namespace vmx {

// The only place outside the platform folders that asks the compiler which
// host this is.
const char* buildOsName() {
#if defined(__APPLE__)
  return "darwin";
#elif defined(_WIN32)
  return "windows";
#elif defined(__linux__)
  return "linux";
#elif defined(__FreeBSD__)
  return "freebsd";
#else
  return "unknown";
#endif
}

const char* buildArchName() {
#if defined(__x86_64__) || defined(_M_X64)
  return "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
  return "386";
#elif defined(__arm__)
  return "arm";
#else
  return "unknown";
#endif
}

bool isMacHost(std::string_view hostLabel) {
  return hostLabel == kHostMacArm || hostLabel == kHostMacIntel;
}

const char* adbExecutableName(std::string_view hostLabel) {
  return hostLabel == kHostWindows ? "adb.exe" : "adb";
}

}  // namespace vmx
