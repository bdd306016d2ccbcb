// The information pane: every information row as a label and a coloured
// value joined by dots; a value that does not fit moves to the next line.
#pragma once

#include "term/screen.h"

namespace vmx {

// Draws into the rectangle. Takes recordsMutex().
void drawInfoPane(term::Screen& screen, int x, int y, int width, int height);

}  // namespace vmx
