#include "os/posix/library_path.h"

namespace os {

// Debian's adb comes with its Android libraries, unpacked beside it.
const char* const kLibraryPathVariable = "LD_LIBRARY_PATH";

}  // namespace os
