// Linux and macOS talk to a USB device's ADB interface from user space
// through the system's own USB stack: there is no driver to install.
#include "os/usb_driver.h"

namespace os {

bool adbInterfaceNeedsDriver() {
  return false;
}

}  // namespace os
