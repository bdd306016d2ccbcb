#include "upkeep/download_status.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "os/files.h"
#include "shared/clock.h"
#include "term/terminal_guard.h"
#include "ui/app.h"
#include "ui/records.h"

namespace vmx {
namespace {

constexpr std::chrono::milliseconds kPollInterval{300};

[[noreturn]] void logFatal(const std::string& message) {
  std::time_t now = std::time(nullptr);
  // The one caller of localtime in the program, and it runs once.
  const std::tm* local = std::localtime(&now);
  char stamp[32] = "";
  if (local) std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", local);
  exitWithLastLine(std::string(stamp) + " " + message, 1);
}

}  // namespace

void StopSignal::give() {
  std::unique_lock<std::mutex> lock(mutex_);
  offered_ = true;
  cv_.wait(lock, [this] { return taken_; });
  offered_ = false;
  taken_ = false;
}

bool StopSignal::tryTake() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!offered_ || taken_) return false;
  taken_ = true;
  cv_.notify_all();
  return true;
}

void DownloadStatusUpdater(StopSignal& done, const std::string& path) {
  uint64_t lastReported = 0;
  for (;;) {
    if (done.tryTake()) return;
    auto size = os::fileSize(path);
    if (!size) {
      int err = errno;
      logFatal("cannot read the size of " + path + ": " +
               std::error_code(err, std::generic_category()).message());
    }
    uint64_t shown = *size == 0 ? 1 : *size;
    if (shown != lastReported) {
      progessEventData(shown);
      lastReported = shown;
    }
    sleepFor(kPollInterval);
  }
}

}  // namespace vmx
