#include "term/grid.h"

#include <algorithm>

namespace term {
namespace {

enum : unsigned { up = 1, down = 2, left = 4, right = 8 };

char32_t borderChar(unsigned mask) {
  switch (mask) {
    case left | right:
    case left:
    case right:
      return U'\u2500';
    case up | down:
    case up:
    case down:
      return U'\u2502';
    case down | right:
      return U'\u250C';
    case down | left:
      return U'\u2510';
    case up | right:
      return U'\u2514';
    case up | left:
      return U'\u2518';
    case up | down | right:
      return U'\u251C';
    case up | down | left:
      return U'\u2524';
    case down | left | right:
      return U'\u252C';
    case up | left | right:
      return U'\u2534';
    default:
      return U'\u253C';
  }
}

}  // namespace

void Grid::addItem(std::shared_ptr<Primitive> item, int row, int column, int rowSpan, int colSpan,
                   int minGridHeight, int minGridWidth, bool focus) {
  items_.push_back({std::move(item), row, column, std::max(rowSpan, 1), std::max(colSpan, 1),
                    minGridHeight, minGridWidth, focus});
}

std::vector<int> Grid::trackSizes(const std::vector<int>& spec, int total, bool borders) {
  std::vector<int> sizes(spec.size(), 0);
  int remaining = total - (borders ? int(spec.size()) + 1 : 0);
  int weights = 0;
  for (size_t i = 0; i < spec.size(); ++i) {
    if (spec[i] > 0) {
      sizes[i] = spec[i];
      remaining -= spec[i];
    } else {
      weights += spec[i] == 0 ? 1 : -spec[i];
    }
  }
  if (remaining < 0) remaining = 0;
  // Each share is rounded down against what is still left, so the last
  // proportional track takes the rest.
  for (size_t i = 0; i < spec.size(); ++i) {
    if (spec[i] > 0) continue;
    int weight = spec[i] == 0 ? 1 : -spec[i];
    int size = weights > 0 ? remaining * weight / weights : 0;
    sizes[i] = size;
    remaining -= size;
    weights -= weight;
  }
  return sizes;
}

void Grid::draw(Screen& screen) {
  ClipGuard clip(screen, rect_);
  screen.fill(rect_, Cell{});
  std::vector<int> heights = trackSizes(rows_, rect_.h, borders_);
  std::vector<int> widths = trackSizes(columns_, rect_.w, borders_);
  int gap = borders_ ? 1 : 0;
  std::vector<int> ys(heights.size() + 1), xs(widths.size() + 1);
  ys[0] = rect_.y + gap;
  for (size_t i = 0; i < heights.size(); ++i) ys[i + 1] = ys[i] + heights[i] + gap;
  xs[0] = rect_.x + gap;
  for (size_t i = 0; i < widths.size(); ++i) xs[i + 1] = xs[i] + widths[i] + gap;

  std::vector<unsigned> mask(size_t(std::max(rect_.w, 0)) * size_t(std::max(rect_.h, 0)), 0);
  auto mark = [&](int x, int y, unsigned m) {
    if (!rect_.contains(x, y)) return;
    mask[size_t(y - rect_.y) * size_t(rect_.w) + size_t(x - rect_.x)] |= m;
  };

  for (const Item& item : items_) {
    if (item.row < 0 || item.column < 0 || item.row >= int(heights.size()) ||
        item.column >= int(widths.size()))
      continue;
    if (rect_.h < item.minHeight || rect_.w < item.minWidth) continue;
    int lastRow = std::min(item.row + item.rowSpan, int(heights.size()));
    int lastCol = std::min(item.column + item.colSpan, int(widths.size()));
    Rect r{xs[size_t(item.column)], ys[size_t(item.row)], 0, 0};
    r.w = xs[size_t(lastCol)] - gap - r.x;
    r.h = ys[size_t(lastRow)] - gap - r.y;
    if (r.w <= 0 || r.h <= 0) continue;
    item.primitive->setRect(r);
    item.primitive->draw(screen);
    if (!borders_) continue;
    for (int x = r.x; x < r.x + r.w; ++x) {
      mark(x, r.y - 1, left | right);
      mark(x, r.y + r.h, left | right);
    }
    for (int y = r.y; y < r.y + r.h; ++y) {
      mark(r.x - 1, y, up | down);
      mark(r.x + r.w, y, up | down);
    }
    mark(r.x - 1, r.y - 1, right | down);
    mark(r.x + r.w, r.y - 1, left | down);
    mark(r.x - 1, r.y + r.h, right | up);
    mark(r.x + r.w, r.y + r.h, left | up);
  }
  if (!borders_) return;
  for (int y = rect_.y; y < rect_.y + rect_.h; ++y) {
    for (int x = rect_.x; x < rect_.x + rect_.w; ++x) {
      unsigned m = mask[size_t(y - rect_.y) * size_t(rect_.w) + size_t(x - rect_.x)];
      if (m) screen.set(x, y, Cell{borderChar(m), colors::white, colors::black});
    }
  }
}

bool Grid::handleKey(const KeyEvent& k) {
  for (const Item& item : items_) {
    if (item.focus) return item.primitive->handleKey(k);
  }
  return false;
}

}  // namespace term
