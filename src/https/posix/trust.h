// Trust anchors beyond the system's own store. Release builds add none; a
// test build names one extra CA file (VMX_TEST_CA_FILE) so that a loopback
// server can be verified like any other.
#pragma once

#include <curl/curl.h>

namespace https {

// False when an extra anchor is configured but cannot be used.
bool addExtraTrust(CURL* curl);

}  // namespace https
