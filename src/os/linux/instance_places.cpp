// Linux: the user's runtime folder that logind makes (the user's alone,
// in memory, gone at logout); without one, a folder of the user's own in
// /dev/shm, which is in memory on every Linux system.
#include <unistd.h>

#include <string>

#include "os/posix/instance_places.h"

namespace os {

std::vector<InstancePlace> instancePlaces() {
  const std::string uid = std::to_string(::geteuid());
  return {{"/run/user/" + uid, false}, {"/dev/shm/vmxuninstaller-" + uid, true}};
}

}  // namespace os
