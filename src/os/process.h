// Starting helper executables: run to completion with what they print
// collected, or started detached to outlive this process.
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

struct DetachedOutcome {
  bool started = false;  // the executable could be run at all
  std::string output;    // what it wrote to stdout before letting go of it
  std::string error;     // why it could not be run
};

// Starts `path args...` directly, detached from this process: in a session
// of its own (on Windows a process group of its own, without a console), so
// that nothing sent to this process's terminal reaches it, with stdin and
// stderr on the null device and our environment. Returns once it has closed
// its stdout or ended, with what it wrote there: a server says whether it
// listens, then lets go. It is not waited for (on POSIX it stays this
// process's child, for a starter that ends soon after, as `adb
// start-server` does).
DetachedOutcome startDetached(const std::string& path, const std::vector<std::string>& args);

}  // namespace os
