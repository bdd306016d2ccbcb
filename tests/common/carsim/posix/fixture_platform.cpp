#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>

#include <filesystem>

#include "fixture_platform.h"

namespace carsim::fixture_sys {

std::string makeTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "carsim-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) return {};
  return tmpl;
}

void setEnv(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void killProcess(long pid) {
  if (pid > 1) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace carsim::fixture_sys
