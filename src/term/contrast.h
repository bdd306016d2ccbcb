// Text that reads on its background, by one rule for every terminal: text on
// a background the program sets keeps a contrast of at least 3:1, or is
// drawn in black or white instead, whichever reads better there. The
// backgrounds themselves (a banner's level colour) never change.
#pragma once

#include <cstdint>

#include "term/color.h"

namespace term {

// The contrast ratio of two colours (0xRRGGBB) as the web's accessibility
// rules define it: 1 (none) to 21 (black on white).
double contrastRatio(uint32_t a, uint32_t b);

// Text that reads on its background: at least this ratio.
inline constexpr double kReadableContrast = 3.0;

enum class TextChoice { asked, black, white };

// What text of colour `text` is drawn in on `background`, given the black
// and the white at hand (a console has its own): the asked colour when it
// reads, else the better of black and white.
TextChoice readableChoice(uint32_t text, uint32_t background, uint32_t black = 0x000000,
                          uint32_t white = 0xFFFFFF);

// The colour a cell's text is shown in, judged by the colours the program
// asks for (the 16 basic ones by their usual values). A colour left to the
// terminal is not known here: such a pair is shown as asked.
Color readableText(Color text, Color background);

}  // namespace term
