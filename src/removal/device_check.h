// The state query every removal stage makes before it talks to a screen.
#pragma once

#include <string>

namespace vmx {

enum class DeviceCheck { online, queryFailed, notOnline };

// Through adbClient; no client counts as a failed query.
DeviceCheck checkDevice(const std::string& sid);

}  // namespace vmx
