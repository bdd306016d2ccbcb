#include "term/color.h"

#include <gtest/gtest.h>

namespace term {
namespace {

TEST(Color, NamesAndNearestTerminalColours) {
  struct Case {
    const char* name;
    int on256, on16, on8;
  };
  const Case cases[] = {
      {"red", 9, 9, 1},           {"white", 15, 15, 7},    {"green", 2, 2, 2},
      {"orange", 214, 11, 3},     {"darkgray", 248, 7, 7}, {"lightcyan", 195, 15, 7},
      {"yellowgreen", 113, 3, 3}, {"#000080", 4, 4, 4},    {"gray", 8, 8, 7},
  };
  for (const auto& c : cases) {
    auto color = colorByName(c.name);
    ASSERT_TRUE(color) << c.name;
    EXPECT_EQ(nearestTerminalColor(*color, 256), c.on256) << c.name;
    EXPECT_EQ(nearestTerminalColor(*color, 16), c.on16) << c.name;
    EXPECT_EQ(nearestTerminalColor(*color, 8), c.on8) << c.name;
  }
  EXPECT_FALSE(colorByName("nosuch"));
  EXPECT_FALSE(colorByName("#12345G"));
  EXPECT_EQ(nearestTerminalColor(colors::defaultColor, 256), -1);
}

}  // namespace
}  // namespace term
