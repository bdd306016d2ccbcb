#include "term/screen.h"

#include "term/utf8.h"

namespace term {

void Screen::resize(int width, int height) {
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  cells_.assign(size_t(width_) * size_t(height_), Cell{});
  resetClip();
}

void Screen::clear() {
  for (auto& c : cells_) c = Cell{};
}

void Screen::set(int x, int y, const Cell& cell) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || !clip_.contains(x, y)) return;
  cells_[size_t(y) * size_t(width_) + size_t(x)] = cell;
}

void Screen::setChar(int x, int y, char32_t ch, Color fg) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || !clip_.contains(x, y)) return;
  Cell& c = cells_[size_t(y) * size_t(width_) + size_t(x)];
  c.ch = ch;
  c.fg = fg;
}

void Screen::fill(const Rect& r, const Cell& cell) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) set(x, y, cell);
  }
}

const Cell& Screen::at(int x, int y) const {
  static const Cell outside{};
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return outside;
  return cells_[size_t(y) * size_t(width_) + size_t(x)];
}

std::string Screen::rowText(int y) const {
  return rowText(y, 0, width_);
}

std::string Screen::rowText(int y, int x, int w) const {
  std::string out;
  for (int i = x; i < x + w; ++i) appendUtf8(out, at(i, y).ch);
  return out;
}

}  // namespace term
