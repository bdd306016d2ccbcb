// The first half of every whole-file replacement on Windows: the new bytes,
// whole and on disk, in a new file beside the one they are to replace.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace os::win {

// Writes and flushes the bytes to a new file target + ".new-" + a random
// tag, in target's folder so that the final move stays on one volume;
// returns its path. Nothing is left behind on failure.
std::optional<std::string> writeNewBeside(const std::string& target, std::span<const char> bytes);

}  // namespace os::win
