// The running executable's own absolute path: the path by which it was
// started, resolved against the working directory at start ("./" dropped).
#pragma once

#include <optional>
#include <string>

namespace os {

// Called once by main with argv[0], before anything else reads the path.
void recordStartPath(const char* argv0);

// Empty when the start path is empty, or relative and the working directory
// at start could not be read.
std::optional<std::string> selfExecutablePath();

}  // namespace os
