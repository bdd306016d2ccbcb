#include "term/ansi_screen.h"

#include "term/contrast.h"
#include "term/utf8.h"

namespace term {
namespace {

// Characters that every terminal draws one column wide. Anything else may
// take two columns or none, so the cursor is placed afresh after it and its
// right-hand neighbour is written again whenever it changes.
bool surelyNarrow(char32_t c) {
  return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x300) || (c >= 0x370 && c < 0x483) ||
         (c >= 0x48A && c < 0x530) || (c >= 0x2010 && c < 0x2028) || (c >= 0x2190 && c < 0x2200) ||
         (c >= 0x2500 && c < 0x25A0) || c == 0xFFFD;
}

// Characters that would move the cursor or start an escape sequence are
// never sent as they are.
char32_t printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0xFFFD;
  return c;
}

void appendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

// The SGR parameters of one colour: the basic 16 in their short forms, which
// every such terminal has, the rest as palette indexes.
void appendColour(std::string& out, Color c, bool background) {
  int index = nearestTerminalColor(c, 256);
  if (index < 0) {
    out += background ? "49" : "39";
  } else if (index < 8) {
    appendNumber(out, (background ? 40 : 30) + index);
  } else if (index < 16) {
    appendNumber(out, (background ? 100 : 90) + index - 8);
  } else {
    out += background ? "48;5;" : "38;5;";
    appendNumber(out, index);
  }
}

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void cell(int x, int y, const Cell& c) {
    if (x != cursorX_ || y != cursorY_) {
      out_ += "\x1b[";
      appendNumber(out_, y + 1);
      out_ += ';';
      appendNumber(out_, x + 1);
      out_ += 'H';
    }
    const Color fg = readableText(c.fg, c.bg);
    if (!haveColours_ || !(fg == fg_) || !(c.bg == bg_)) {
      out_ += "\x1b[";
      appendColour(out_, fg, false);
      out_ += ';';
      appendColour(out_, c.bg, true);
      out_ += 'm';
      fg_ = fg;
      bg_ = c.bg;
      haveColours_ = true;
    }
    const char32_t ch = printable(c.ch);
    appendUtf8(out_, ch);
    // Without line wrap the cursor stays on the last column; after a
    // character of unsure width nobody knows where it is.
    cursorY_ = y;
    cursorX_ = surelyNarrow(ch) ? x + 1 : -1;
  }

 private:
  std::string& out_;
  int cursorX_ = -1;
  int cursorY_ = -1;
  bool haveColours_ = false;
  Color fg_;
  Color bg_;
};

// Unchanged cells shorter than this between two changed ones are written
// over rather than jumped: a cursor move costs about as much.
constexpr int kLongestRewrite = 4;

}  // namespace

std::string ansiScreenUpdate(const Screen& shown, const Screen& next) {
  std::string out;
  Writer writer(out);
  const int w = next.width();
  const int h = next.height();
  if (shown.width() != w || shown.height() != h) {
    out += "\x1b[0m\x1b[2J";
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) writer.cell(x, y, next.at(x, y));
    }
    return out;
  }
  for (int y = 0; y < h; ++y) {
    // A cell is written when it differs, or when its left neighbour differs
    // and was or is a character that may spill into it.
    auto changed = [&](int x) {
      if (!(shown.at(x, y) == next.at(x, y))) return true;
      if (x == 0 || shown.at(x - 1, y) == next.at(x - 1, y)) return false;
      return !surelyNarrow(printable(shown.at(x - 1, y).ch)) ||
             !surelyNarrow(printable(next.at(x - 1, y).ch));
    };
    int x = 0;
    while (x < w) {
      if (!changed(x)) {
        ++x;
        continue;
      }
      // A stretch from x to its last changed cell, across short gaps.
      int end = x + 1;
      int gap = 0;
      for (int k = x + 1; k < w && gap < kLongestRewrite; ++k) {
        if (changed(k)) {
          end = k + 1;
          gap = 0;
        } else {
          ++gap;
        }
      }
      for (int k = x; k < end; ++k) writer.cell(k, y, next.at(k, y));
      x = end;
    }
  }
  return out;
}

}  // namespace term
