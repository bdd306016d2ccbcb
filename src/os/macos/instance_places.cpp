// macOS: the user's own temporary folder, which the system makes for each
// user under /var/folders, the user's alone; without one, a folder of the
// user's own in /tmp.
#include <limits.h>
#include <unistd.h>

#include <string>

#include "os/posix/instance_places.h"

namespace os {

std::vector<InstancePlace> instancePlaces() {
  std::vector<InstancePlace> places;
  char dir[PATH_MAX];
  const size_t n = ::confstr(_CS_DARWIN_USER_TEMP_DIR, dir, sizeof dir);
  if (n > 0 && n <= sizeof dir) {
    std::string folder = dir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    places.push_back({folder, false});
  }
  places.push_back({"/tmp/vmxuninstaller-" + std::to_string(::geteuid()), true});
  return places;
}

}  // namespace os
