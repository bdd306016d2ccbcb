// The process pane: the latest finished process events with their results
// and the running event with its progress; checks the pane's size.
#pragma once

#include "term/screen.h"

namespace vmx {

// Draws into the rectangle; sets isWinSizeOK. Takes recordsMutex().
void drawProcessPane(term::Screen& screen, int x, int y, int width, int height);

}  // namespace vmx
