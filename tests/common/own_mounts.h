// Mounts a test makes over the machine's own files (a stand-in program, an
// empty folder) must stay in its own mount namespace. A namespace of its
// own is not enough: one made without changing how mounts propagate
// (unshare(2) alone, where the machine's mounts are shared) still passes
// its mounts on to the machine's, where every process would meet them. So
// this namespace's mounts are made private first. Linux only.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vmxtest {

inline std::string mountNamespaceOf(const std::string& pid) {
  char buf[128];
  const ssize_t n = ::readlink(("/proc/" + pid + "/ns/mnt").c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Empty when this process may mount over the machine's files, else why not.
inline std::string keepMountsToThisNamespace() {
  if (mountNamespaceOf("self") == mountNamespaceOf("1")) {
    return "not in a mount namespace of its own: run it with scripts/private-run";
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("its mounts cannot be kept from the machine's: ") + std::strerror(errno);
  }
  return {};
}

}  // namespace vmxtest
