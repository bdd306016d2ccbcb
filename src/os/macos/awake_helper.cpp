// macOS: caffeinate holds assertions against idle sleep and against the
// display sleeping until it ends; told to wait for this process, it also
// ends when the program does, however that happens. The display matters: a
// Mac whose screen has locked does not let a new USB accessory in, and each
// of the car's screens is one.
#include "os/posix/awake_helper.h"

#include <unistd.h>

#include <string>

namespace os {

std::vector<std::string> awakeHelperCommand() {
  const char* caffeinate = "/usr/bin/caffeinate";
  if (::access(caffeinate, X_OK) != 0) return {};
  return {caffeinate, "-d", "-i", "-w", std::to_string(::getpid())};
}

bool closeOtherDescriptors(posix_spawn_file_actions_t*, short* flags) {
  *flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
  return true;
}

}  // namespace os
