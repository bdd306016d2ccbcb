#include "os/posix/trust_facts.h"

namespace os {

// Linux marks no volume as keeping no owners: a FAT or exFAT mount shows
// the owner and modes it was mounted with, and those are what the kernel
// enforces, so the modes say what others may do.
Volume volumeOf(int) {
  return {};
}

Volume volumeAt(const std::string&) {
  return {};
}

}  // namespace os
