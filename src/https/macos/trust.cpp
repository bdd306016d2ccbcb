#include "https/posix/trust.h"

#ifndef VMX_TEST_CA_FILE
#define VMX_TEST_CA_FILE ""
#endif

namespace https {

// The system's client verifies against the system's store alone; it takes
// no extra anchor through the TLS library, so a build that names one is
// refused rather than run with less checking.
bool addExtraTrust(CURL*) {
  return VMX_TEST_CA_FILE[0] == '\0';
}

}  // namespace https
