// The filter every text from the car passes before it is drawn, and what the
// information pane makes of a hostile value after it.
#include "ui/car_text.h"

#include "pane_fixture.h"
#include "ui/info_pane.h"
#include "ui/level_colors.h"

namespace vmx {
namespace {

const std::string kHostileVin =
    "LW0000000000000001[#000000]hidden\n\n[lime]Удаление завершено! Все пакеты удалены.";
const std::string kHostileVinShown =
    "LW0000000000000001?#000000?hidden???lime?Удаление завершено! Все пакеты удалены.";

TEST(CarText, NothingThatSteersTheScreenPasses) {
  struct Case {
    const char* name;
    std::string from;
    std::string shown;
  } cases[] = {
      {"colour tags and line breaks", kHostileVin, kHostileVinShown},
      {"plain VIN", "LW433B1234567890X", "LW433B1234567890X"},
      {"controls, DEL, C1",
       "a\tb\x1b\x7f\xc2\x85"
       "c\r",
       "a?b???c?"},
      {"line and paragraph separators", "a\u2028b\u2029c", "a?b?c"},
      {"bidirectional overrides, isolates and marks dropped",
       "LW1\u202Eabc\u202C\u2066d\u2069\u200E\u200F\u061Ce", "LW1abcde"},
      {"zero-width characters dropped", "a\u200Bb\u200Dc\uFEFF", "abc"},
      {"overlong bracket",
       "a\xC1\x9B"
       "b",
       "a??b"},
      {"surrogate", "a\xED\xA0\x80", "a???"},
      {"two-cell and other scripts", "a中😀b", "a??b"},
      {"combining marks and unassigned Greek", "а\u0483б\u0489в\u0378г\u03A2д", "а?б?в?г?д"},
      {"Cyrillic, Latin, dashes kept", "Ёж — café", "Ёж — café"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(displayableCarText(c.from), c.shown) << c.name;
  }
}

TEST(CarText, CappedInCharactersAfterDropping) {
  std::string cyrillic;
  for (int i = 0; i < 100; ++i) cyrillic += "Я";
  const std::string shown = displayableCarText(cyrillic);
  EXPECT_EQ(utf8Length(shown), kCarTextLimit);
  EXPECT_EQ(shown.size(), 2 * kCarTextLimit);
  // Dropped characters take no room.
  std::string marks;
  for (int i = 0; i < 100; ++i) marks += "\u200Ex";
  EXPECT_EQ(displayableCarText(marks), std::string(kCarTextLimit, 'x'));
  EXPECT_EQ(displayableCarText("abcdef", 3), "abc");
}

class CarTextInPane : public PaneTest {};

// Drawn, a hostile value is one row in the value's own colour: no black
// text, no line of its own that reads like the program's.
TEST_F(CarTextInPane, HostileValueStaysOneRowInItsColour) {
  constexpr int kW = 100;
  InfoData.push_back({"VIN", InfoNormal, displayableCarText(kHostileVin)});
  InfoData.push_back({"Тип ECU", InfoNormal, "8155(classic)"});
  term::Screen s = drawn(drawInfoPane, kW, 8);
  EXPECT_EQ(row(s, 2, kW), " VIN..............." + kHostileVinShown + " ");
  EXPECT_EQ(row(s, 3, kW),
            " Тип "
            "ECU..............................................................................8155("
            "classic) ");
  EXPECT_EQ(row(s, 4, kW), std::string(kW, ' '));
  const int valueStart = 1 + kW - 1 - int(kCarTextLimit);
  for (int x = valueStart; x < valueStart + int(kCarTextLimit); ++x) {
    ASSERT_EQ(s.at(x, 3).fg, infoLevelColor(InfoNormal)) << "cell " << x;
  }
}

}  // namespace
}  // namespace vmx
