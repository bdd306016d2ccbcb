#include "https/posix/trust.h"

namespace https {

// macOS's libcurl verifies against the system's trust store and nothing
// else: no anchor can be added here (the build refuses VMX_TEST_CA_FILE).
bool addExtraTrust(CURL*) { return true; }

}  // namespace https
