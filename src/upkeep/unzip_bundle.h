// Unpacking the host's ADB tools into the workspace.
#pragma once

#include <span>
#include <string>

namespace vmx {

// Writes every member of the host's embedded archive to tmpDirPath, each
// as a new file with mode 0700 in place of whatever was at its name. 0, or
// 1 with gError 2001 to 2005.
int unzipBundle();

// The same for any archive bytes and target directory (ending in "/").
// Member names must be flat: a name with "/", "\\", ":" or "..", a control
// character, a device name or a trailing dot or blank is refused (2003)
// before anything is written. Every member's CRC-32 and size are checked.
int unzipArchive(std::span<const unsigned char> archive, const std::string& dir);

}  // namespace vmx
