#include "term/posix/ansi_backend.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "term/ansi_screen.h"

namespace term {
namespace {

// Used when the driver cannot say; the program then asks for a larger window.
constexpr int kFallbackWidth = 80;
constexpr int kFallbackHeight = 24;

bool writeAll(std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= size_t(n);
  }
  return true;
}

// Keys as bytes, one at a time, nothing echoed, no signals from keys (Ctrl+C
// comes as a key), no translation of CR or flow control.
bool enterRawMode() {
  termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return false;
  modes.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0;
}

// A terminal that names itself so cannot place the cursor.
bool cannotPlaceCursor() {
  const char* name = std::getenv("TERM");
  return name == nullptr || *name == '\0' || std::strcmp(name, "dumb") == 0;
}

}  // namespace

AnsiBackend::AnsiBackend() : input_(STDIN_FILENO) {}

AnsiBackend::~AnsiBackend() {
  finish();
}

bool AnsiBackend::start(std::string* error) {
  if (!wake_.ok()) {
    *error = "cannot create the event loop's wake-up pipe";
    return false;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "standard input and output must be a terminal";
    return false;
  }
  if (cannotPlaceCursor()) {
    *error = "the terminal cannot position the cursor";
    return false;
  }
  // Armed before anything changes, so every way out puts it all back.
  guard_ = std::make_unique<TerminalGuard>(wake_.writeFd());
  if (!enterRawMode()) {
    guard_.reset();
    *error = "cannot set the terminal's modes";
    return false;
  }
  guard_->setRestoreSequence(std::string(kAnsiLeaveFullScreen));
  started_ = true;
  writeAll(kAnsiEnterFullScreen);
  updateSize();
  shown_ = Screen();
  return true;
}

void AnsiBackend::finish() {
  if (!started_) return;
  started_ = false;
  // The guard writes the bytes that leave full-screen mode and puts the
  // saved modes back, then its handlers go.
  guard_.reset();
}

void AnsiBackend::updateSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    width_ = ws.ws_col;
    height_ = ws.ws_row;
  } else {
    width_ = kFallbackWidth;
    height_ = kFallbackHeight;
  }
}

Events AnsiBackend::waitEvents(bool block) {
  Events events;
  WakePipe::Ready ready = wake_.wait(started_ ? input_.fd() : -1, input_.timeoutMs(block));
  if (ready.failed) {
    events.failure = "poll failed";
    return events;
  }
  bool gone = false;
  if (ready.input || ready.hangup) gone = !input_.read();
  events.keys = input_.takeKeys(gone);
  events.closed = gone;
  events.interrupted = TerminalGuard::takeInterrupted();
  events.resized = TerminalGuard::takeResized();
  if (events.resized && started_) {
    updateSize();
    // The terminal may have dropped or moved what it showed, even when it
    // ends up at the size it had.
    shown_ = Screen();
  }
  return events;
}

void AnsiBackend::flush(const Screen& screen) {
  if (!started_) return;
  std::string bytes = ansiScreenUpdate(shown_, screen);
  if (bytes.empty()) return;
  if (!writeAll(bytes)) {
    // Part of it may have arrived: draw everything next time.
    shown_ = Screen();
    return;
  }
  shown_ = screen;
}

}  // namespace term
