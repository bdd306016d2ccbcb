// The progress task of the self-update: turns the growing size of the
// download file into progress of the running process event.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

namespace vmx {

// A one-slot handshake without buffering: give() returns only once the
// progress task has taken the signal.
class StopSignal {
 public:
  void give();
  // True, and the giver released, when a signal is waiting.
  bool tryTake();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool offered_ = false;
  bool taken_ = false;
};

// Every 300 ms until it takes the stop signal: reads the size of `path` (0
// counts as 1) and reports a changed size with progessEventData. A file that
// cannot be opened or measured ends the process with status 1 after a dated
// line on stderr, written once the terminal is given back.
void DownloadStatusUpdater(StopSignal& done, const std::string& path);

}  // namespace vmx
