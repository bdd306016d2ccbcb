#include "platform.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "os/posix/descriptors.h"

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

DetachedStart startDetached(int port, const ServerMaker& make) {
  std::optional<os::Pipe> ready = os::openPipe(false);
  if (!ready) return {false, std::string("pipe: ") + std::strerror(errno)};
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return {false, std::string("fork: ") + std::strerror(errno)};
  if (pid == 0) {
    ready->read.reset();
    ::setsid();
    std::string error;
    auto server = make(port, &error);
    // Leave the starter's pipes before saying anything, so whoever collects
    // the starter's output sees its end as soon as the starter exits.
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (null > 2) ::close(null);
    }
    std::string msg = server ? "OK" : error;
    (void)!::write(ready->write.get(), msg.data(), msg.size());
    ready->write.reset();
    if (!server) ::_exit(1);
    server->run();
    server.reset();
    ::_exit(0);
  }
  ready->write.reset();
  std::string msg;
  char buf[512];
  for (;;) {
    ssize_t n = ::read(ready->read.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    msg.append(buf, static_cast<size_t>(n));
  }
  return {true, msg};
}

bool runDetachedIfAsked(int, char**, const ServerMaker&, int*) {
  return false;  // the detached server is a fork of the starter
}

}  // namespace carsim::sys
