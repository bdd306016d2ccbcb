// Running a helper executable to completion and collecting what it prints.
#pragma once

#include <string>
#include <vector>

namespace os {

struct ProcessOutcome {
  bool started = false;  // the executable could be run at all
  int exitStatus = -1;   // valid when exited is true
  bool exited = false;   // ended by exit() rather than by a signal
  int signal = 0;        // the signal that ended it, when not exited
  std::string output;    // stdout and stderr, interleaved as written
  std::string error;     // why it could not be run or waited for
};

// Runs `path args...` directly (no command shell), with stdin on the null
// device, and waits until it ends. libraryDir is put first in the child's
// library search path where the system's tools need it, so an executable
// unpacked next to its own shared libraries finds them (on Windows it is
// also the child's current folder, which that search includes); a folder
// the search cannot name as itself (os/library_search.h) is refused, and
// nothing is started. A background process that the child leaves behind
// may keep the output pipe open: reading stops once the child itself has
// ended and what it wrote has been taken.
ProcessOutcome runAndCollect(const std::string& path, const std::vector<std::string>& args,
                             const std::string& libraryDir);

}  // namespace os
