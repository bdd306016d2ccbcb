// Drawing helpers shared by the two panes.
#pragma once

#include <string_view>

#include "term/screen.h"

namespace vmx {

// Dots in the filler style in columns [from, to) of a row.
void fillDots(term::Screen& screen, int from, int to, int y);
// The title rule of a pane.
void drawRule(term::Screen& screen, int x, int y, int width);
// Characters of UTF-8 text, as widths on screen are counted.
int textLength(std::string_view s);

}  // namespace vmx
