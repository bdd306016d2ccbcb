// Printing of colour-tagged text. A tag such as "[red]" or "[#FFA500]"
// colours the text after it and is not shown; "[-]" goes back to the base
// colour. A bracket that is not a known tag is printed as it is.
#pragma once

#include <string_view>
#include <vector>

#include "term/color.h"
#include "term/screen.h"

namespace term {

enum class Align { left, center, right };

struct Glyph {
  char32_t ch;
  Color fg;
};

// The visible characters of text with their colours; line breaks are kept
// as U'\n' glyphs. The colour carries over line breaks.
std::vector<Glyph> parseTagged(std::string_view text, Color base);

// Whether "[" + body + "]" is read as a colour tag rather than shown.
bool isColorTag(std::string_view body);

// Number of visible characters (tags removed).
int taggedLength(std::string_view text);

// Prints the first line of text on row y within maxWidth cells from column x.
// Text longer than maxWidth is cut: at the end when left-aligned, at the
// start when right-aligned, at both ends when centred. The cells keep their
// background. Returns the number of cells written.
int print(Screen& screen, std::string_view text, int x, int y, int maxWidth, Align align,
          Color base);
int printGlyphs(Screen& screen, const std::vector<Glyph>& glyphs, int x, int y, int maxWidth,
                Align align);

// Splits glyphs into lines at line breaks, then wraps each line at spaces so
// that no line is longer than width (a word longer than width is cut).
std::vector<std::vector<Glyph>> wordWrap(const std::vector<Glyph>& glyphs, int width);

}  // namespace term
