// The working directory beside the executable and the proof that it can be
// written and read back.
#pragma once

#include <string>

namespace vmx {

inline constexpr const char* kWorkspaceName = "velmorix_uninst_tmp";
inline constexpr const char* kWriteTestFile = "testkey.k5";
inline constexpr size_t kWriteTestSize = 1024;

// The workspace for an executable path: its directory joined with the
// workspace name, cleaned, "/" appended.
std::string workspacePathFor(const std::string& executablePath);

// Creates (mode 0700) or reuses the workspace, writes 1024 random bytes to
// a new "testkey.k5" and reads them back. A workspace that is not a real
// directory of the running user's (a link, a file, another user's folder)
// is refused with 8010; an own one is reused with mode 0700 and without
// the entries that others put there. On a stick whose file system keeps no
// modes, a folder that nobody else may write will do; one that others may
// write is refused with 8010. 0 with tmpDirPath set; 1 with gError 8009 to
// 8013.
int CheckWritePermission();

}  // namespace vmx
