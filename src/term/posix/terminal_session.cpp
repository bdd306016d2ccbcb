#include "term/posix/terminal_session.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace term {

TerminalSession::TerminalSession() : input_(STDIN_FILENO) {}

TerminalSession::~TerminalSession() {
  giveBack();
}

bool TerminalSession::usable(std::string* error) const {
  if (!wake_.ok()) {
    *error = "cannot create the event loop's wake-up pipe";
    return false;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "standard input and output must be a terminal";
    return false;
  }
  return true;
}

void TerminalSession::takeOver() {
  guard_ = std::make_unique<TerminalGuard>(wake_.writeFd());
}

bool TerminalSession::enterRawMode() {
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

void TerminalSession::setRestoreSequence(const std::string& bytes) {
  if (guard_) guard_->setRestoreSequence(bytes);
}

void TerminalSession::giveBack() {
  guard_.reset();
}

void TerminalSession::release() {
  if (guard_) guard_->disarm();
  guard_.reset();
}

bool TerminalSession::windowSize(int* columns, int* rows) {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    return false;
  }
  *columns = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

Events TerminalSession::wait(bool block) {
  Events events;
  WakePipe::Ready ready = wake_.wait(active() ? input_.fd() : -1, input_.timeoutMs(block));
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
  return events;
}

}  // namespace term
