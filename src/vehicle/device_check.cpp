#include "vehicle/device_check.h"

#include "adb/client.h"
#include "shared/globals.h"
#include "shared/results.h"

namespace vmx {

DeviceCheck checkDevice(const std::string& sid) {
  if (!adbClient) return DeviceCheck::queryFailed;
  adb::Result<adb::DeviceState> state = adbClient->state(sid);
  if (!state.ok()) return DeviceCheck::queryFailed;
  return *state.value == adb::DeviceState::online ? DeviceCheck::online : DeviceCheck::notOnline;
}

int requireOnline(const std::string& sid, int64_t queryFailedCode, int64_t notOnlineCode) {
  switch (checkDevice(sid)) {
    case DeviceCheck::queryFailed:
      gError = queryFailedCode;
      return kUnusable;
    case DeviceCheck::notOnline:
      gError = notOnlineCode;
      return kUnusable;
    case DeviceCheck::online:
      break;
  }
  return 0;
}

}  // namespace vmx
