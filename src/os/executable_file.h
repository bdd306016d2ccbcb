// Whether a path names something this process may execute.
#pragma once

#include <string>

namespace os {

// True when path exists, is a regular file and is executable by the current
// user; otherwise false with the reason in *why.
bool isExecutableFile(const std::string& path, std::string* why);

}  // namespace os
