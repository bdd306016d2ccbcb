// The environment variable the dynamic loader searches first for shared
// libraries, where the tools carried for this system need it: each system
// names its own, or none when its tools bring no library of their own.
#pragma once

namespace os {

// Null when no variable is set for a started tool.
extern const char* const kLibraryPathVariable;

}  // namespace os
