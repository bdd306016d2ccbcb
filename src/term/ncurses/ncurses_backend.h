// The real terminal on Linux by default: output through ncursesw in UTF-8 with colours
// matched to what the terminal has; input read raw from standard input and
// decoded here (Ctrl+C comes as a key); the loop sleeps in poll().
#pragma once

#include <map>
#include <string>

#include "term/backend.h"
#include "term/color.h"
#include "term/posix/terminal_session.h"

namespace term {

class NcursesBackend : public Backend {
 public:
  ~NcursesBackend() override;

  bool start(std::string* error) override;
  void finish() override;
  int width() const override { return width_; }
  int height() const override { return height_; }
  Events waitEvents(bool block) override;
  void wake() override { session_.wake(); }
  void flush(const Screen& screen) override;

 private:
  int pairFor(int fg, int bg);
  int colorIndex(Color c);
  void updateSize();

  TerminalSession session_;
  void* screen_ = nullptr;  // ncurses SCREEN
  bool started_ = false;
  int width_ = 0;
  int height_ = 0;
  int colors_ = 0;
  int maxPairs_ = 0;
  int nextPair_ = 1;
  std::map<std::pair<int, int>, int> pairs_;
  std::map<std::pair<int, uint32_t>, int> colorIndexes_;
  Screen shown_;  // what the terminal shows now; only changed cells are sent
};

}  // namespace term
