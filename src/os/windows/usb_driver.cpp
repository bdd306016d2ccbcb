// Windows binds a driver to every USB interface; an ADB interface gets
// WinUSB by itself only where the device describes itself so, and is
// otherwise an "ADB Interface" without a driver, never seen by adb.
#include "os/usb_driver.h"

namespace os {

bool adbInterfaceNeedsDriver() {
  return true;
}

}  // namespace os
