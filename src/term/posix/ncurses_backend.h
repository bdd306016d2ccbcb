// The real terminal, through ncursesw: UTF-8 output, raw keys (Ctrl+C comes
// as a key), colours matched to what the terminal has.
#pragma once

#include <map>
#include <memory>

#include "term/backend.h"
#include "term/color.h"
#include "term/terminal_guard.h"

namespace term {

class NcursesBackend : public Backend {
 public:
  NcursesBackend() = default;
  ~NcursesBackend() override;

  bool start(int wakeFd, std::string* error) override;
  void finish() override;
  int width() const override { return width_; }
  int height() const override { return height_; }
  int inputFd() const override;
  std::vector<KeyEvent> readKeys() override;
  Notices takeNotices() override;
  void flush(const Screen& screen) override;

 private:
  int pairFor(int fg, int bg);
  int colorIndex(Color c);
  void updateSize();

  std::unique_ptr<TerminalGuard> guard_;
  void* screen_ = nullptr;  // ncurses SCREEN
  bool started_ = false;
  bool resizeKey_ = false;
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
