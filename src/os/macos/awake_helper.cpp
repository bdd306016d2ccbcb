// macOS: caffeinate holds an assertion against idle sleep until it ends;
// told to wait for this process, it also ends when the program does, however
// that happens.
#include "os/posix/awake_helper.h"

#include <unistd.h>

#include <string>

namespace os {

std::vector<std::string> awakeHelperCommand() {
  const char* caffeinate = "/usr/bin/caffeinate";
  if (::access(caffeinate, X_OK) != 0) return {};
  return {caffeinate, "-i", "-w", std::to_string(::getpid())};
}

bool closeOtherDescriptors(posix_spawn_file_actions_t*, short* flags) {
  *flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
  return true;
}

}  // namespace os
