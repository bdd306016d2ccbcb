// New bytes for the running program's own file.
#pragma once

#include <span>
#include <string>

namespace os {

// Puts data at the path of the running executable so that whichever step
// fails, a whole program is still at the path. Where a running program
// cannot be overwritten (Windows), the new bytes go to a new file in the
// same folder first, the running one is then moved to path + ".bak" and the
// new file moved into place, each file waited for while another program
// (an antivirus) holds it for a moment; the ".bak" stays until
// removeReplacedExecutable at the next start.
bool replaceRunningExecutable(const std::string& path, std::span<const char> data);

// Removes what an earlier replacement left beside the program, if anything.
void removeReplacedExecutable(const std::string& path);

}  // namespace os
