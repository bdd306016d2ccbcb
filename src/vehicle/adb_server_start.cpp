#include "vehicle/adb_server_start.h"

#include <chrono>

#include "adb/client.h"
#include "shared/clock.h"
#include "shared/globals.h"
#include "shared/host.h"

namespace vmx {
namespace {
constexpr int kRecoveryAttempts = 5;
constexpr std::chrono::seconds kRecoveryWait{2};
}  // namespace

std::string adbExecutablePath(const std::string& workspace, const std::string& hostOS) {
  return workspace + adbExecutableName(hostOS);
}

ADBStartResult ADBStart() {
  // The server runs from the workspace, and its folder leads the loader's
  // search path: only a workspace that passed its checks will do, never a
  // bare name that would resolve against the working directory.
  if (tmpDirPath.empty()) {
    gError = 3001;
    return {0, 1};
  }
  const std::string adbPath = adbExecutablePath(tmpDirPath, HostOS);

  // A server on the standard port would hold the car's USB devices.
  if (auto adbClient_toKill = adb::Client::make(adbPath, ADB_PORT_DEF)) {
    (void)adbClient_toKill->kill();
  }

  adbClient = adb::Client::make(adbPath, ADB_PORT);
  if (!adbClient) {
    gError = 3001;
    return {0, 1};
  }
  // Another account listening there first would be asked for the car and
  // believed; its version fails like a server that never answers.
  adbClient->requireOwnServer();

  for (int retry = 0; retry < kRecoveryAttempts; ++retry) {
    if (adbClient->version().ok()) break;
    (void)adbClient->kill();
    sleepFor(kRecoveryWait);
    (void)adbClient->startServer();
    sleepFor(kRecoveryWait);
  }

  const adb::Result<int> version = adbClient->version();
  if (!version.ok()) {
    gError = 3003;
    return {0, 1};
  }
  return {*version.value, 0};
}

}  // namespace vmx
