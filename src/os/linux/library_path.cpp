#include "os/posix/library_path.h"

namespace os {

const char* const kLibraryPathVariable = "LD_LIBRARY_PATH";

}  // namespace os
