// The path a program was started by, made absolute the same way on every
// system that names its files with "/".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

// An absolute start as it is; a relative one joined to cwd, the working
// directory at start, with its leading "./" dropped. Nothing when start is
// empty, or relative while cwd is not an absolute path (unknown).
std::optional<std::string> absoluteStartPath(std::string_view start, std::string_view cwd);

}  // namespace os
