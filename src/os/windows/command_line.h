// The one command line a Windows process receives, built so that the C
// runtime's (and CommandLineToArgvW's) splitting gives back exactly the
// arguments we meant, whatever blanks, quotes or backslashes they hold.
#pragma once

#include <string>
#include <vector>

namespace os::win {

// program is quoted as a whole (a path holds no quotes); each argument is
// quoted and escaped only where it needs to be.
std::wstring buildCommandLine(const std::wstring& program, const std::vector<std::wstring>& args);

}  // namespace os::win
