// What the simulated car needs from the system beyond the program's own
// layer (os/, sockets and the detached start among it), one implementation
// per platform: whole-line appends to a log, stop requests, and the
// detached server's answer to its starter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace carsim::sys {

// A request to stop (SIGTERM or SIGINT; Ctrl+C or Ctrl+Break on Windows)
// is remembered from the call on.
void watchStopRequests();
bool stopRequested();

long processId();

// A file opened for appending; each line goes in one write, so lines of two
// servers sharing the file never mix.
class AppendLog {
 public:
  explicit AppendLog(const std::string& path);
  ~AppendLog();
  AppendLog(const AppendLog&) = delete;
  AppendLog& operator=(const AppendLog&) = delete;
  void writeLine(const std::string& line);

 private:
  std::intptr_t handle_ = -1;
};

// The server started by "start-server" (os::startDetached) answers its
// starter through stdout: writes what it has to say, then points stdout at
// the null device, so the starter's reading ends.
void answerStarter(const std::string& message);

}  // namespace carsim::sys
