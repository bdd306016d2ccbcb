// Where the running image lives, from the system's own record: each system
// keeps that record its own way (linux/, macos/).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

// The image's absolute path; nothing when the system will not say.
std::optional<std::string> imagePath();

// The working directory now; nothing when it cannot be read.
std::optional<std::string> currentDirectory();

// A loader's record of the image (`recorded`, relative to `cwd` when not
// absolute) as the file itself, the way Linux's /proc/self/exe names it:
// absolute, every symbolic link on the way resolved, so that the checksum,
// the workspace and the self-update all meet the one file. Nothing when it
// leads to no file.
std::optional<std::string> resolvedImagePath(std::string_view recorded, std::string_view cwd);

}  // namespace os
