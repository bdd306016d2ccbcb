#include <sys/mount.h>

#include "os/posix/trust_facts.h"

namespace os {

static_assert(kMountIgnoresOwnership == MNT_IGNORE_OWNERSHIP);

// macOS mounts FAT and exFAT sticks ignoring ownership: every entry is shown
// as the caller's (or, to root, as the volume's) with mode 0777 and a change
// of mode changes nothing. What cannot be read counts as a volume that
// keeps owners, under which the modes shown decide.
Volume volumeOf(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return {};
  return macVolume(fs.f_flags);
}

Volume volumeAt(const std::string& path) {
  struct statfs fs;
  if (statfs(path.c_str(), &fs) != 0) return {};
  return macVolume(fs.f_flags);
}

}  // namespace os
