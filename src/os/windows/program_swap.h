// The second half of replacing the running program on Windows: the new
// program, already whole on disk beside it (write_beside.h), moved into its
// place.
#pragma once

#include <string>

namespace os::win {

// Moves the running program at `path` to path + ".bak" (replacing an older
// one) and the file `fresh` to `path`. A file that another program holds
// for a few seconds (an antivirus scanning what was just written) is waited
// for. On failure the old program is back under its name and `fresh` is
// gone, unless another program still holds it then.
bool moveNewProgramIntoPlace(const std::string& fresh, const std::string& path);

}  // namespace os::win
