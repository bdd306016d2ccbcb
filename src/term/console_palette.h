// The Windows console's 16 colours, and the attributes a cell's colours
// become there. Pure, so that each host's tests check it.
#pragma once

#include <array>
#include <cstdint>

#include "term/color.h"
#include "term/contrast.h"

namespace term {

// A console colour table as 0xRRGGBB per console index (blue in bit 0,
// green in bit 1, red in bit 2, brightness in bit 3).
using ConsoleTable = std::array<uint32_t, 16>;

// The default scheme of current consoles (conhost since Windows 10 1709,
// Windows Terminal), and that of earlier ones.
inline constexpr ConsoleTable kConsoleScheme = {
    0x0C0C0C, 0x0037DA, 0x13A10E, 0x3A96DD, 0xC50F1F, 0x881798, 0xC19C00, 0xCCCCCC,
    0x767676, 0x3B78FF, 0x16C60C, 0x61D6D6, 0xE74856, 0xB4009E, 0xF9F1A5, 0xF2F2F2};
inline constexpr ConsoleTable kOldConsoleScheme = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// The table a console reports, when it can be what the user sees: the
// console's own text reads on its own background there. Otherwise (Wine
// reports every entry black) the default scheme.
ConsoleTable shownTable(const ConsoleTable& reported, int defaultFg, int defaultBg);

// The console attributes (foreground in bits 0-3, background in bits 4-7)
// of a cell's colours on a console showing one table; a colour left to the
// terminal takes the index given for it. The 16 basic colours keep their
// place; any other goes to the nearest colour the table shows (orange to
// the dark yellow of the current scheme rather than to a pale yellow).
// Text on a background the program sets (a banner, a button) is first
// chosen by the rule every terminal follows (term/contrast.h), from the
// colours asked for; the same rule then weighs it again in the table, where
// a colour may be shown darker or lighter than asked: below
// kReadableContrast there it is drawn in the table's black or bright white,
// whichever reads better. Every cell of a screen goes through here: the
// pairs of the table are weighed once, when made.
class ConsolePalette {
 public:
  explicit ConsolePalette(const ConsoleTable& table = kConsoleScheme);
  uint16_t attributes(Color fg, Color bg, int defaultFg, int defaultBg) const;

 private:
  int index(Color c, int fallback) const;

  ConsoleTable table_;
  std::array<uint8_t, 256> textOn_;  // the text index for foreground * 16 + background
};

}  // namespace term
