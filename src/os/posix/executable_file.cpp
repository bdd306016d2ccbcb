#include "os/executable_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace os {

bool isExecutableFile(const std::string& path, std::string* why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (why) *why = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    if (why) *why = path + ": not a regular file";
    return false;
  }
  if (::access(path.c_str(), X_OK) != 0) {
    if (why) *why = path + ": not executable: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace os
