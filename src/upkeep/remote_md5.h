// The checksum that the update server publishes for this host's installer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vmx {

// (published checksum text, trimmed and in lower case, 0); ("", 1) with gError 8007 when no
// answer arrives within 10 seconds, or 8008 when the answer is no usable
// checksum (body unreadable, status not 2xx, not 32 hexadecimal digits);
// ("", 2) with gError 8006 when this host has no installer address.
std::pair<std::string, int> getRemoteMD5ofInstaller();

// The checksum a checksum file's body publishes: the body trimmed, when that
// is 32 hexadecimal digits, in lower case; nothing otherwise.
std::optional<std::string> publishedChecksum(std::string_view body);

}  // namespace vmx
