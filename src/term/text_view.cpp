#include "term/text_view.h"

#include "term/print.h"

namespace term {

void TextView::draw(Screen& screen) {
  ClipGuard clip(screen, rect_);
  screen.fill(rect_, Cell{});
  std::vector<Glyph> glyphs = parseTagged(text_, textColor_);
  int row = 0;
  size_t start = 0;
  while (start <= glyphs.size() && row < rect_.h) {
    size_t end = start;
    while (end < glyphs.size() && glyphs[end].ch != U'\n') ++end;
    std::vector<Glyph> line(glyphs.begin() + long(start), glyphs.begin() + long(end));
    printGlyphs(screen, line, rect_.x, rect_.y + row, rect_.w, Align::center);
    ++row;
    start = end + 1;
  }
}

}  // namespace term
