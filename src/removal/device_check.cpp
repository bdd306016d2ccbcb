#include "removal/device_check.h"

#include "adb/client.h"
#include "shared/globals.h"

namespace vmx {

DeviceCheck checkDevice(const std::string& sid) {
  if (!adbClient) return DeviceCheck::queryFailed;
  adb::Result<adb::DeviceState> state = adbClient->state(sid);
  if (!state.ok()) return DeviceCheck::queryFailed;
  return *state.value == adb::DeviceState::online ? DeviceCheck::online : DeviceCheck::notOnline;
}

}  // namespace vmx
