// Whether this system sees a USB device's ADB interface only once a driver
// for it has been installed: the first thing to check, after the cable,
// when no car screen is ever listed.
#pragma once

namespace os {

bool adbInterfaceNeedsDriver();

}  // namespace os
