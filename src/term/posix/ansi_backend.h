// The real terminal on POSIX, drawn by this program itself for
// xterm-compatible terminals: raw mode through termios, the size from the
// terminal driver (and SIGWINCH), only changed cells sent. Needs nothing but
// POSIX, so it serves every POSIX host.
#pragma once

#include <string>

#include "term/backend.h"
#include "term/posix/terminal_session.h"

namespace term {

class AnsiBackend : public Backend {
 public:
  bool start(std::string* error) override;
  void finish() override;
  int width() const override { return width_; }
  int height() const override { return height_; }
  Events waitEvents(bool block) override;
  void wake() override { session_.wake(); }
  void flush(const Screen& screen) override;

 private:
  void updateSize();

  TerminalSession session_;
  int width_ = 0;
  int height_ = 0;
  Screen shown_;  // what the terminal shows now; a size of its own forces a full redraw
};

}  // namespace term
