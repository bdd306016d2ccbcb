// Linux: logind's sleep and idle inhibitor, held by systemd-inhibit for as
// long as the command it runs lives. That command is cat reading the pipe
// only this process writes: it ends when the program closes the pipe or
// ends, and the inhibitor goes with it.
#include "os/posix/awake_helper.h"

#include <unistd.h>

namespace os {
namespace {

const char* firstExecutable(std::initializer_list<const char*> paths) {
  for (const char* p : paths) {
    if (::access(p, X_OK) == 0) return p;
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> awakeHelperCommand() {
  const char* inhibit = firstExecutable({"/usr/bin/systemd-inhibit", "/bin/systemd-inhibit"});
  const char* cat = firstExecutable({"/usr/bin/cat", "/bin/cat"});
  if (inhibit == nullptr || cat == nullptr) return {};
  return {inhibit,
          "--what=sleep:idle",
          "--who=vmxuninstaller",
          "--why=Удаление Velmorix с автомобиля по USB",
          "--mode=block",
          cat};
}

bool closeOtherDescriptors(posix_spawn_file_actions_t* actions, short*) {
  return posix_spawn_file_actions_addclosefrom_np(actions, 3) == 0;
}

}  // namespace os
