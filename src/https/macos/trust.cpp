#include "https/posix/trust.h"

#ifndef VMX_TEST_CA_FILE
#define VMX_TEST_CA_FILE ""
#endif

namespace https {

// macOS's own libcurl is built with LibreSSL and verifies against the
// system's CA bundle, /etc/ssl/cert.pem, not against the keychain (a root
// an administrator adds there is not trusted by it). The program adds no
// anchor of its own through the TLS library, so a build that names one is
// refused rather than run with other checking than it was built for.
bool addExtraTrust(CURL*) {
  return VMX_TEST_CA_FILE[0] == '\0';
}

}  // namespace https
