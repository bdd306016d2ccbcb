#include "term/console_palette.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace term {
namespace {

struct Scheme {
  const char* name;
  const ConsoleTable* table;
};
const Scheme kSchemes[] = {{"current default", &kConsoleScheme},
                           {"old default", &kOldConsoleScheme}};

// Light grey on black, as a console starts.
constexpr int kDefaultFg = 7;
constexpr int kDefaultBg = 0;

double shownContrast(uint16_t attributes, const ConsoleTable& table) {
  return contrastRatio(table[attributes & 0x0F], table[(attributes >> 4) & 0x0F]);
}

TEST(ConsolePalette, ContrastRatio) {
  EXPECT_NEAR(contrastRatio(0x000000, 0xFFFFFF), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(0xFFFFFF, 0x000000), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(0xFFA500, 0xFFA500), 1.0, 1e-9);
  // White on orange, as a web page's checker gives it.
  EXPECT_NEAR(contrastRatio(0xFFFFFF, 0xFFA500), 1.97, 0.01);
}

// Every colour pair the banners draw, on both default schemes: text and
// frame read on their background.
TEST(ConsolePalette, BannerTextReadsOnTheDefaultSchemes) {
  struct Case {
    const char* what;
    Color fg, bg;
  };
  const Case cases[] = {
      {"warning banner", colors::white, colors::orange},
      {"question banner", colors::white, colors::yellowGreen},
      {"error banner", colors::white, colors::red},
      {"success banner", colors::white, colors::green},
      {"info banner", colors::white, colors::blue},
      {"neutral banner", colors::white, colors::white},
      {"focused warning button", colors::orange, colors::white},
      {"frame", colors::white, colors::blue},
      {"warning line on the screen", colors::orange, colors::defaultColor},
      {"process pane", colors::lightCyan, colors::defaultColor},
      {"gray line", colors::gray, colors::defaultColor},
  };
  for (const Scheme& s : kSchemes) {
    for (const Case& c : cases) {
      const uint16_t a = ConsolePalette(*s.table).attributes(c.fg, c.bg, kDefaultFg, kDefaultBg);
      EXPECT_GE(shownContrast(a, *s.table), kReadableContrast) << c.what << ", " << s.name;
    }
  }
}

// On the current scheme the warning background is a strong orange-to-amber,
// not the pale yellow next to it in the table.
TEST(ConsolePalette, OrangeStaysOrangeOnTheCurrentScheme) {
  const uint16_t a = ConsolePalette(kConsoleScheme)
                         .attributes(colors::white, colors::orange, kDefaultFg, kDefaultBg);
  const uint32_t shown = kConsoleScheme[(a >> 4) & 0x0F];
  const int r = int(shown >> 16 & 0xFF), g = int(shown >> 8 & 0xFF), b = int(shown & 0xFF);
  const int high = std::max({r, g, b}), low = std::min({r, g, b});
  ASSERT_GT(high, low);
  const double hue = 60.0 * (g - b) / (high - low);
  const double saturation = double(high - low) / high;
  EXPECT_EQ(high, r) << std::hex << shown;
  EXPECT_GE(hue, 20.0) << std::hex << shown;
  EXPECT_LE(hue, 50.0) << std::hex << shown;
  EXPECT_GE(saturation, 0.8) << std::hex << shown;
}

// The 16 basic colours keep their places (the console swaps red and blue
// bits); the terminal's default takes the console's own colours; what the
// console shows is read where readable.
TEST(ConsolePalette, BasicColoursKeepTheirPlaces) {
  struct Case {
    Color fg, bg;
    uint16_t attributes;
  };
  const Case cases[] = {
      {colors::defaultColor, colors::defaultColor, 0x07},
      {colors::green, colors::defaultColor, 0x02},
      {colors::red, colors::defaultColor, 0x0C},
      {colors::blue, colors::defaultColor, 0x09},
      {colors::yellow, colors::defaultColor, 0x0E},
      {colors::white, colors::red, 0xCF},
      {colors::white, colors::navy, 0x1F},
      {colors::black, colors::silver, 0x70},
  };
  for (const Scheme& s : kSchemes) {
    for (const Case& c : cases) {
      EXPECT_EQ(ConsolePalette(*s.table).attributes(c.fg, c.bg, kDefaultFg, kDefaultBg),
                c.attributes)
          << std::hex << c.attributes << ", " << s.name;
    }
  }
}

// A console whose table differs from the defaults (as a shell's own
// shortcut may set it) is read as it is: an entry near white is never
// taken for orange, and text picks the better of black and bright white.
TEST(ConsolePalette, AConsoleOfItsOwnColoursIsReadAsItIs) {
  ConsoleTable own = kConsoleScheme;
  own[5] = 0x012456;
  own[6] = 0xEEEDF0;
  const uint16_t a = ConsolePalette(own).attributes(colors::white, colors::orange, 6, 5);
  EXPECT_NE((a >> 4) & 0x0F, 6);
  EXPECT_GE(shownContrast(a, own), kReadableContrast);
  EXPECT_EQ(ConsolePalette(own).attributes(colors::defaultColor, colors::defaultColor, 6, 5), 0x56);
}

// A reported table is taken when the console's own colours read on it; one
// where they do not (Wine reports every entry black) is none.
TEST(ConsolePalette, AReportedTableIsTakenWhenItCanBeWhatTheUserSees) {
  ConsoleTable own = kConsoleScheme;
  own[5] = 0x012456;
  own[6] = 0xEEEDF0;
  EXPECT_EQ(shownTable(own, 6, 5), own);
  EXPECT_EQ(shownTable(kOldConsoleScheme, kDefaultFg, kDefaultBg), kOldConsoleScheme);
  const ConsoleTable black{};
  EXPECT_EQ(shownTable(black, kDefaultFg, kDefaultBg), kConsoleScheme);
}

}  // namespace
}  // namespace term
