#include "platform.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace carsim::sys {

namespace {

volatile sig_atomic_t gStopSignal = 0;

void onStopSignal(int) {
  gStopSignal = 1;
}

}  // namespace

void watchStopRequests() {
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() {
  return gStopSignal != 0;
}

long processId() {
  return static_cast<long>(::getpid());
}

AppendLog::AppendLog(const std::string& path)
    : handle_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {}

AppendLog::~AppendLog() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

void AppendLog::writeLine(const std::string& line) {
  if (handle_ < 0) return;
  ssize_t w;
  do {
    w = ::write(static_cast<int>(handle_), line.data(), line.size());
  } while (w < 0 && errno == EINTR);
}

void answerStarter(const std::string& message) {
  size_t done = 0;
  while (done < message.size()) {
    ssize_t n = ::write(1, message.data() + done, message.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, 1);
  ::close(null);
}

}  // namespace carsim::sys
