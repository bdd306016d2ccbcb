#include "os/self_replace.h"

#include <unistd.h>

#include "os/files.h"

namespace os {

// A running program's file can be replaced by a rename here: nothing is
// kept beside it.
bool replaceRunningExecutable(const std::string& path, std::span<const char> data) {
  return replaceFileContents(path, data);
}

void removeReplacedExecutable(const std::string& path) {
  unlink((path + ".bak").c_str());
}

}  // namespace os
