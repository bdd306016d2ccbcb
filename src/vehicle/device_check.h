// The state query every stage makes before it talks to a screen.
#pragma once

#include <cstdint>
#include <string>

namespace vmx {

enum class DeviceCheck { online, queryFailed, notOnline };

// Through adbClient; no client counts as a failed query.
DeviceCheck checkDevice(const std::string& sid);

// The check as a stage answers it: 0 when the device is online; otherwise
// gError is set to the stage's code for a failed query or for a device not
// online, and 1 is returned.
int requireOnline(const std::string& sid, int64_t queryFailedCode, int64_t notOnlineCode);

}  // namespace vmx
