// The environment variable the dynamic loader searches first for shared
// libraries; each system names its own.
#pragma once

namespace os {

extern const char* const kLibraryPathVariable;

}  // namespace os
