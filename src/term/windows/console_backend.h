// The Windows console: a screen buffer of the program's own shown while it
// runs, only changed cells written into it as UTF-16 cells with the
// console's colours; keys read by a thread of their own that blocks in the
// console's input (a wait on the input handle never returns under Wine) and
// hands key records to the event loop; Ctrl+C and console close through the
// console's control handler.
#pragma once

#include <memory>
#include <string>

#include "term/backend.h"
#include "term/console_palette.h"

namespace term {

class ConsoleBackend : public Backend {
 public:
  ConsoleBackend();
  ~ConsoleBackend() override;

  bool start(std::string* error) override;
  void finish() override;
  int width() const override { return width_; }
  int height() const override { return height_; }
  Events waitEvents(bool block) override;
  void wake() override;
  void flush(const Screen& screen) override;

  struct Shared;  // what the input thread and the control handler reach

 private:
  bool readSize();

  std::shared_ptr<Shared> shared_;
  void* screen_ = nullptr;  // the program's screen buffer while started
  int left_ = 0;            // where the window is in the buffer
  int top_ = 0;
  unsigned short defaults_ = 7;  // the console's own colours, for the default colour
  ConsolePalette palette_;       // the colours the console shows for each index
  bool started_ = false;
  int width_ = 0;
  int height_ = 0;
  char16_t highSurrogate_ = 0;
  Screen shown_;  // what the console shows now; only changed cells are sent
};

}  // namespace term
