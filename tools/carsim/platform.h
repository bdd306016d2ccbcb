// What the simulated car needs from the system beyond the program's own
// layer (os/, sockets among it), one implementation per platform:
// whole-line appends to a log, stop requests, and starting a server that
// outlives its starter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// Serves the car: something that listens already, runs until stopped.
class Runnable {
 public:
  virtual ~Runnable() = default;
  virtual void run() = 0;
};
using ServerMaker = std::function<std::unique_ptr<Runnable>(int port, std::string* error)>;

// How a detached start ended: the server's own word when it ran (answered),
// "OK" once it listens or else why it could not listen; otherwise why it
// could not be run at all.
struct DetachedStart {
  bool answered = false;
  std::string message;
};

// "start-server": starts a server made by make, detached from this process,
// and returns once it listens or has given up.
DetachedStart startDetached(int port, const ServerMaker& make);

// The detached side, on platforms where startDetached starts this program
// again: true with *exitCode when the command line asked for it.
bool runDetachedIfAsked(int argc, char** argv, const ServerMaker& make, int* exitCode);

}  // namespace carsim::sys
