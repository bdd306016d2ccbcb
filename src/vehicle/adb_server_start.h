// The program's own ADB server on a private port.
#pragma once

#include <string>

namespace vmx {

inline constexpr int ADB_PORT = 51038;
inline constexpr int ADB_PORT_DEF = 5037;

struct ADBStartResult {
  int serverVersion = 0;
  int failure = 0;  // 0 or 1 (gError 3001 or 3003)
};

// The adb executable inside the workspace for the given host label.
std::string adbExecutablePath(const std::string& workspace, const std::string& hostOS);

// Tells a server on the standard port to quit, sets adbClient for the own
// port and makes sure the own server answers the version request.
ADBStartResult ADBStart();

}  // namespace vmx
