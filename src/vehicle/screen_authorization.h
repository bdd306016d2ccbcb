// Waits until every found device lets the program talk to it.
#pragma once

namespace vmx {

inline constexpr int kNoUsbPermission = 2;

// 0 when the front and rear devices found are online; 1 with gError 5001-5006.
// On "Linux x64", kNoUsbPermission when the server may not open a device's
// USB port (its state reads "no permissions ..."), with gError as for a
// failed query of that device (5001, 5002, 5003 or 5005).
int WaitForAuth();

}  // namespace vmx
