#include "os/posix/library_path.h"

namespace os {

// Android's adb for macOS loads system libraries only. dyld would search a
// folder named here first for every library the tool loads, by file name.
const char* const kLibraryPathVariable = nullptr;

}  // namespace os
