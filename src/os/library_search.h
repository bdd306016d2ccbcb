// The value of a dynamic loader's library search variable (LD_LIBRARY_PATH)
// that puts the tools' own folder first. Plain text rules, the same on every
// host, so they are built and checked everywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

// `dir` followed by `inherited` (the variable's value before, when any). The
// loader splits the value at ':' and ';' and reads '$' as the start of a
// substitution ($ORIGIN, $LIB), so a folder holding one of those, or a
// relative one, would become other folders than itself, some relative to
// whatever the working folder is: nothing then.
std::optional<std::string> librarySearchPath(std::string_view dir, std::string_view inherited);

}  // namespace os
