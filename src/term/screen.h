// The in-memory screen: a grid of cells that every widget draws into. A
// backend only copies it to a terminal, so tests read exactly what is shown.
#pragma once

#include <string>
#include <vector>

#include "term/color.h"

namespace term {

struct Cell {
  char32_t ch = U' ';
  Color fg = colors::white;
  Color bg = colors::black;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool contains(int cx, int cy) const { return cx >= x && cx < x + w && cy >= y && cy < y + h; }
};

class Screen {
 public:
  Screen(int width = 0, int height = 0) { resize(width, height); }

  void resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  // Every cell back to a space in white on black.
  void clear();

  // Writes outside the screen or the clip rectangle are dropped.
  void set(int x, int y, const Cell& cell);
  void setChar(int x, int y, char32_t ch, Color fg);  // keeps the cell's background
  void fill(const Rect& r, const Cell& cell);
  const Cell& at(int x, int y) const;

  // Drawing is limited to r (and the screen) until the clip is reset.
  void setClip(const Rect& r) { clip_ = r; }
  void resetClip() { clip_ = Rect{0, 0, width_, height_}; }
  const Rect& clip() const { return clip_; }

  // One row as UTF-8 text (for tests and captures); the part [x, x+w) when given.
  std::string rowText(int y) const;
  std::string rowText(int y, int x, int w) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Cell> cells_;
  Rect clip_;
};

// Keeps a clip rectangle for the lifetime of the guard.
class ClipGuard {
 public:
  ClipGuard(Screen& s, const Rect& r) : screen_(s), saved_(s.clip()) { s.setClip(r); }
  ~ClipGuard() { screen_.setClip(saved_); }
  ClipGuard(const ClipGuard&) = delete;
  ClipGuard& operator=(const ClipGuard&) = delete;

 private:
  Screen& screen_;
  Rect saved_;
};

}  // namespace term
