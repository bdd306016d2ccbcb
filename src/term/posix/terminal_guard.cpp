#include "term/posix/terminal_guard.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace term {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                 SIGABRT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kNoticeSignals[] = {SIGINT, SIGWINCH};

std::atomic<bool> armed{false};
std::atomic<int> wakeFd{-1};
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t interrupted = 0;
termios savedModes;
bool haveModes = false;
char restoreBytes[512];
size_t restoreLength = 0;

struct sigaction oldFatal[sizeof kFatalSignals / sizeof kFatalSignals[0]];
struct sigaction oldNotice[sizeof kNoticeSignals / sizeof kNoticeSignals[0]];

void writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= size_t(w);
  }
}

void poke() {
  int fd = wakeFd.load();
  if (fd >= 0) {
    char b = 's';
    [[maybe_unused]] ssize_t n = write(fd, &b, 1);
  }
}

void onFatal(int sig) {
  restoreTerminalNow();
  signal(sig, SIG_DFL);
  raise(sig);
}

void onNotice(int sig) {
  if (sig == SIGWINCH) {
    resized = 1;
  } else if (interrupted) {
    // A second interrupt while the first is still pending: leave at once.
    onFatal(sig);
    return;
  } else {
    interrupted = 1;
  }
  poke();
}

void restoreAtExit() {
  restoreTerminalNow();
}

}  // namespace

void restoreTerminalNow() {
  if (!armed.exchange(false)) return;
  writeAll(STDOUT_FILENO, restoreBytes, restoreLength);
  if (haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
}

void exitProcess(int status) {
  restoreTerminalNow();
  std::fflush(nullptr);
  std::_Exit(status);
}

TerminalGuard::TerminalGuard(int fd) {
  static bool atExitInstalled = false;
  if (!atExitInstalled) {
    std::atexit(restoreAtExit);
#ifndef __APPLE__
    // macOS's C library has no quick_exit: no way out to watch there.
    std::at_quick_exit(restoreAtExit);
#endif
    atExitInstalled = true;
  }
  haveModes = tcgetattr(STDIN_FILENO, &savedModes) == 0;
  restoreLength = 0;
  resized = 0;
  interrupted = 0;
  wakeFd.store(fd);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = onFatal;
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    sigaction(kFatalSignals[i], &sa, &oldFatal[i]);
  }
  sa.sa_handler = onNotice;
  sa.sa_flags = SA_RESTART;
  for (size_t i = 0; i < sizeof kNoticeSignals / sizeof kNoticeSignals[0]; ++i) {
    sigaction(kNoticeSignals[i], &sa, &oldNotice[i]);
  }
  armed.store(true);
}

TerminalGuard::~TerminalGuard() {
  restoreTerminalNow();
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    sigaction(kFatalSignals[i], &oldFatal[i], nullptr);
  }
  for (size_t i = 0; i < sizeof kNoticeSignals / sizeof kNoticeSignals[0]; ++i) {
    sigaction(kNoticeSignals[i], &oldNotice[i], nullptr);
  }
  wakeFd.store(-1);
}

void TerminalGuard::setRestoreSequence(const std::string& bytes) {
  size_t n = bytes.size() < sizeof restoreBytes ? bytes.size() : sizeof restoreBytes;
  std::memcpy(restoreBytes, bytes.data(), n);
  restoreLength = n;
}

void TerminalGuard::disarm() {
  armed.store(false);
}

bool TerminalGuard::takeResized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool TerminalGuard::takeInterrupted() {
  if (!interrupted) return false;
  interrupted = 0;
  return true;
}

}  // namespace term
