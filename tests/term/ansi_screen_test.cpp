// What the self-drawn terminal is sent to go from one screen to the next:
// whole screens when the size is new, else only what changed, in the
// terminal's own words.
#include "term/ansi_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace term {
namespace {

// Rows of text in white on black, as the screen starts.
Screen screenOf(const std::vector<std::u32string>& rows) {
  Screen s(int(rows.empty() ? 0 : rows[0].size()), int(rows.size()));
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) s.setChar(x, y, rows[size_t(y)][size_t(x)], colors::white);
  }
  return s;
}

// Escape sequences readable in a failure message.
std::string visible(const std::string& bytes) {
  std::string out;
  for (char c : bytes) out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
  return out;
}

struct Case {
  const char* name;
  Screen shown;
  std::function<void(Screen&)> change;  // applied to a copy of `shown`
  std::string expected;
};

TEST(AnsiScreenUpdate, Table) {
  const Screen small = screenOf({U"абв", U"где"});
  const Case cases[] = {
      {"nothing changed, nothing sent", small, [](Screen&) {}, ""},
      {"first flush: cleared, every cell, colours once", Screen(),
       [](Screen& s) {
         s = screenOf({U"Да", U"ok"});
         s.fill(Rect{0, 1, 2, 1}, Cell{U'x', colors::yellow, colors::navy});
       },
       "\x1b[0m\x1b[2J\x1b[1;1H\x1b[97;40mДа\x1b[2;1H\x1b[93;44mxx"},
      {"one cell: moved there, its colours, the character", small,
       [](Screen& s) { s.setChar(1, 1, U'ж', colors::red); }, "\x1b[2;2H\x1b[91;40mж"},
      {"a short gap is written over, not jumped", screenOf({U"........"}),
       [](Screen& s) {
         s.setChar(1, 0, U'Ю', colors::white);
         s.setChar(4, 0, U'Я', colors::white);
       },
       "\x1b[1;2H\x1b[97;40mЮ..Я"},
      {"a long gap is jumped", screenOf({U"............"}),
       [](Screen& s) {
         s.setChar(1, 0, U'Ю', colors::white);
         s.setChar(10, 0, U'Я', colors::white);
       },
       "\x1b[1;2H\x1b[97;40mЮ\x1b[1;11HЯ"},
      {"the bottom-right cell, and nothing after it", small,
       [](Screen& s) { s.setChar(2, 1, U'┘', colors::white); }, "\x1b[2;3H\x1b[97;40m┘"},
      {"colours off the basic 16 by their palette index", small,
       [](Screen& s) {
         s.set(0, 0, Cell{U'!', colors::lightCyan, colors::navy});
         s.set(1, 0, Cell{U'?', colors::darkGray, colors::black});
         s.set(2, 0, Cell{U'#', colors::black, colors::orange});
         s.set(0, 1, Cell{U'%', colors::navy, colors::yellowGreen});
       },
       "\x1b[1;1H\x1b[38;5;195;44m!\x1b[38;5;248;40m?\x1b[30;48;5;214m#"
       "\x1b[2;1H\x1b[34;48;5;113m%"},
      // Text below 3:1 on its background: black or white, whichever reads
      // better; the background stays.
      {"text that would not read on its background", small,
       [](Screen& s) {
         s.set(0, 0, Cell{U'О', colors::white, colors::orange});
         s.set(1, 0, Cell{U'Ж', colors::white, colors::yellowGreen});
         s.set(2, 0, Cell{U'Б', colors::white, colors::white});
         s.set(0, 1, Cell{U'Д', colors::yellowGreen, colors::white});
         s.set(1, 1, Cell{U'С', colors::blue, colors::black});
         s.set(2, 1, Cell{U'К', colors::red, colors::blue});
       },
       "\x1b[1;1H\x1b[30;48;5;214mО\x1b[30;48;5;113mЖ\x1b[30;107mБ"
       "\x1b[2;1HД\x1b[97;40mС\x1b[97;104mК"},
      // Those that read keep the colour asked for.
      {"text that reads keeps its colour", small,
       [](Screen& s) {
         s.set(0, 0, Cell{U'З', colors::white, colors::green});
         s.set(1, 0, Cell{U'К', colors::white, colors::red});
         s.set(2, 0, Cell{U'С', colors::white, colors::blue});
         s.set(0, 1, Cell{U'О', colors::orange, colors::black});
         s.set(1, 1, Cell{U'К', colors::red, colors::white});
       },
       "\x1b[1;1H\x1b[97;42mЗ\x1b[97;101mК\x1b[97;104mС"
       "\x1b[2;1H\x1b[38;5;214;40mО\x1b[91;107mК"},
      {"the terminal's own colours", small,
       [](Screen& s) {
         s.set(0, 1, Cell{U'г', colors::defaultColor, colors::defaultColor});
       },
       "\x1b[2;1H\x1b[39;49mг"},
      {"control characters never reach the terminal", small,
       [](Screen& s) {
         s.setChar(0, 0, U'\x1b', colors::white);
         s.setChar(1, 0, U'\n', colors::white);
         s.setChar(2, 0, char32_t(0x9B), colors::white);
       },
       "\x1b[1;1H\x1b[97;40m\uFFFD\uFFFD\uFFFD"},
      // A wide character may cover its neighbour: the neighbour is written
      // again, with the cursor placed afresh.
      {"after a character of unsure width", screenOf({U"....", U"...."}),
       [](Screen& s) { s.setChar(1, 0, U'界', colors::white); },
       "\x1b[1;2H\x1b[97;40m界\x1b[1;3H."},
      {"a wide character replaced", screenOf({U".界..", U"...."}),
       [](Screen& s) { s.setChar(1, 0, U'ы', colors::white); }, "\x1b[1;2H\x1b[97;40mы."},
  };
  for (const Case& c : cases) {
    Screen next = c.shown;
    c.change(next);
    EXPECT_EQ(visible(ansiScreenUpdate(c.shown, next)), visible(c.expected)) << c.name;
  }
}

// A resize redraws everything, whatever the two screens share.
TEST(AnsiScreenUpdate, ANewSizeRedrawsEveryCell) {
  const Screen before = screenOf({U"аб", U"вг"});
  const Screen after = screenOf({U"аб.", U"вг.", U"..."});
  const std::string bytes = ansiScreenUpdate(before, after);
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[2J", 0), 0u) << visible(bytes);
  for (const char* text : {"аб.", "вг.", "..."})
    EXPECT_NE(bytes.find(text), std::string::npos) << text << " in " << visible(bytes);
}

}  // namespace
}  // namespace term
