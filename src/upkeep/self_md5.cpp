#include "upkeep/self_md5.h"

#include "os/self_path.h"
#include "shared/globals.h"
#include "upkeep/md5.h"

namespace vmx {

std::pair<std::string, int> getSelfMD5() {
  auto exe = os::selfExecutablePath();
  if (!exe) {
    gError = 8002;
    return {std::string(), 1};
  }
  Md5FileResult sum = md5OfFile(*exe);
  switch (sum.error) {
    case Md5FileError::open:
      gError = 8003;
      return {std::string(), 1};
    case Md5FileError::read:
      gError = 8004;
      return {std::string(), 1};
    case Md5FileError::none:
      break;
  }
  return {sum.hex, 0};
}

}  // namespace vmx
