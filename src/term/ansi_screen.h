// The bytes that make an xterm-compatible terminal show a screen: cursor
// moves, colours from the 256-colour palette and UTF-8 text. Pure, so what a
// terminal is sent can be checked byte for byte.
#pragma once

#include <string>
#include <string_view>

#include "term/screen.h"

namespace term {

// Alternate screen, cursor hidden, no line wrap (so the bottom-right cell is
// written without scrolling), colours reset.
inline constexpr std::string_view kAnsiEnterFullScreen = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m";
// Everything kAnsiEnterFullScreen changed, back to the terminal's defaults.
inline constexpr std::string_view kAnsiLeaveFullScreen = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// What turns a terminal showing `shown` into one showing `next`: only the
// stretches of cells that differ. When the sizes differ (a first flush, a
// resize) the terminal is cleared and every cell written. Nothing at all when
// the screens are equal. Assumes line wrap is off.
std::string ansiScreenUpdate(const Screen& shown, const Screen& next);

}  // namespace term
