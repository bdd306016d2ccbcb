#include "term/modal.h"

#include "term/print.h"

namespace term {

void Modal::addButtons(const std::vector<std::string>& labels) {
  buttons_.insert(buttons_.end(), labels.begin(), labels.end());
}

void Modal::draw(Screen& screen) {
  const Rect area = rect_;
  int buttonsWidth = 0;
  for (const auto& b : buttons_) buttonsWidth += taggedLength(b) + 6;
  buttonsWidth -= 2;
  int width = area.w / 3;
  if (width < buttonsWidth) width = buttonsWidth;
  auto lines = wordWrap(parseTagged(text_, colors::white), width);
  int height = int(lines.size()) + 6;
  int outerWidth = width + 4;
  Rect box{area.x + (area.w - outerWidth) / 2, area.y + (area.h - height) / 2, outerWidth, height};

  ClipGuard clip(screen, area);
  screen.fill(box, Cell{U' ', colors::white, background_});
  // Border.
  for (int x = box.x; x < box.x + box.w; ++x) {
    screen.set(x, box.y, Cell{U'\u2500', frameColor_, frameBackground_});
    screen.set(x, box.y + box.h - 1, Cell{U'\u2500', frameColor_, frameBackground_});
  }
  for (int y = box.y; y < box.y + box.h; ++y) {
    screen.set(box.x, y, Cell{U'\u2502', frameColor_, frameBackground_});
    screen.set(box.x + box.w - 1, y, Cell{U'\u2502', frameColor_, frameBackground_});
  }
  screen.set(box.x, box.y, Cell{U'\u250C', frameColor_, frameBackground_});
  screen.set(box.x + box.w - 1, box.y, Cell{U'\u2510', frameColor_, frameBackground_});
  screen.set(box.x, box.y + box.h - 1, Cell{U'\u2514', frameColor_, frameBackground_});
  screen.set(box.x + box.w - 1, box.y + box.h - 1, Cell{U'\u2518', frameColor_, frameBackground_});

  for (size_t i = 0; i < lines.size(); ++i) {
    printGlyphs(screen, lines[i], box.x + 2, box.y + 1 + int(i), width, Align::center);
  }
  // Buttons, centred on their row, two cells apart.
  int row = box.y + int(lines.size()) + 3;
  int x = box.x + 2 + (width - buttonsWidth) / 2;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    int labelWidth = taggedLength(buttons_[i]);
    bool focused = int(i) == focus_;
    Color bg = focused ? colors::white : buttonColor_;
    Color fg = focused ? buttonColor_ : colors::white;
    screen.fill(Rect{x, row, labelWidth + 4, 1}, Cell{U' ', fg, bg});
    print(screen, buttons_[i], x + 2, row, labelWidth, Align::left, fg);
    x += labelWidth + 6;
  }
}

bool Modal::handleKey(const KeyEvent& k) {
  int n = int(buttons_.size());
  switch (k.key) {
    case Key::tab:
    case Key::right:
      if (n > 0) focus_ = (focus_ + 1) % n;
      return true;
    case Key::backtab:
    case Key::left:
      if (n > 0) focus_ = (focus_ + n - 1) % n;
      return true;
    case Key::up:
    case Key::down:
      // The buttons are one row. A wheel or trackpad scroll reaches a
      // full-screen program as these keys: reading on must never change
      // which button ENTER presses.
      return true;
    case Key::enter:
      if (n > 0 && done_) {
        // The handler may replace this dialog; keep what it needs.
        DoneFunc done = done_;
        std::string label = buttons_[size_t(focus_)];
        done(focus_, label);
      }
      return true;
    default:
      return false;
  }
}

}  // namespace term
