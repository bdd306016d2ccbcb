// Where the running image lives, from the system's own record: each system
// keeps that record its own way (linux/, macos/).
#pragma once

#include <optional>
#include <string>

namespace os {

// The image's absolute path; nothing when the system will not say.
std::optional<std::string> imagePath();

// The working directory now; nothing when it cannot be read.
std::optional<std::string> currentDirectory();

}  // namespace os
