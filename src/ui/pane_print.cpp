#include "ui/pane_print.h"

#include "shared/text.h"
#include "ui/level_colors.h"

namespace vmx {

void fillDots(term::Screen& screen, int from, int to, int y) {
  for (int col = from; col < to; ++col) screen.set(col, y, term::Cell{U'.', kFillerFg, kFillerBg});
}

void drawRule(term::Screen& screen, int x, int y, int width) {
  for (int col = x + 3; col < x + width - 3; ++col) {
    screen.set(col, y, term::Cell{U'\u2500', kFillerFg, kFillerBg});
  }
}

int textLength(std::string_view s) {
  return int(utf8Length(s));
}

}  // namespace vmx
