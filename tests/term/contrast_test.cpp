#include "term/contrast.h"

#include <gtest/gtest.h>

namespace term {
namespace {

// The rule every terminal draws by, from the colours the program asks for:
// text below 3:1 becomes black or white, whichever reads better there; text
// that reads, and anything left to the terminal's own colours, stays.
TEST(ReadableText, BlackOrWhiteWhereTheAskedColourWouldNotRead) {
  struct Case {
    const char* what;
    Color text, background, shown;
  };
  const Case cases[] = {
      {"white on orange", colors::white, colors::orange, colors::black},
      {"white on yellow-green", colors::white, colors::yellowGreen, colors::black},
      {"white on white", colors::white, colors::white, colors::black},
      {"yellow-green on white", colors::yellowGreen, colors::white, colors::black},
      {"light cyan on orange", colors::lightCyan, colors::orange, colors::black},
      {"blue on black", colors::blue, colors::black, colors::white},
      {"red on blue", colors::red, colors::blue, colors::white},
      {"white on green", colors::white, colors::green, colors::white},
      {"white on red", colors::white, colors::red, colors::white},
      {"white on blue", colors::white, colors::blue, colors::white},
      {"orange on black", colors::orange, colors::black, colors::orange},
      {"navy on yellow-green", colors::navy, colors::yellowGreen, colors::navy},
      {"dark gray on black", colors::darkGray, colors::black, colors::darkGray},
      {"on the terminal's own background", colors::white, colors::defaultColor, colors::white},
      {"in the terminal's own text colour", colors::defaultColor, colors::orange,
       colors::defaultColor},
  };
  for (const Case& c : cases) EXPECT_EQ(readableText(c.text, c.background), c.shown) << c.what;
}

}  // namespace
}  // namespace term
