#include "term/console_size.h"

#include <gtest/gtest.h>

namespace term {
namespace {

constexpr CellSize kWanted{160, 48};

TEST(ConsoleSize, WindowClasses) {
  EXPECT_EQ(consoleWindowOfClass("ConsoleWindowClass"), ConsoleWindow::classic);
  EXPECT_EQ(consoleWindowOfClass("PseudoConsoleWindow"), ConsoleWindow::pseudoconsole);
  // Wine's console, measured in tmux: its window is never shown.
  EXPECT_EQ(consoleWindowOfClass("WineConsoleClass"), ConsoleWindow::other);
  // No window at all (a console made without one).
  EXPECT_EQ(consoleWindowOfClass(""), ConsoleWindow::other);
  EXPECT_EQ(consoleWindowOfClass("consolewindowclass"), ConsoleWindow::other);
}

// The consoles users have, with what each reports. Largest sizes: conhost's
// from its font and the screen; Windows Terminal's about one column per
// pixel of a 1920-pixel screen (microsoft/terminal #10337); a headless
// pseudoconsole's 640x18 (#2712).
TEST(ConsoleSize, ChangesOnlyAClassicWindowTheUserSees) {
  struct Case {
    const char* what;
    ConsoleFacts facts;
    bool resized;
    CellSize window, buffer;
    int top;
    bool escape;
  };
  using W = ConsoleWindow;
  const Case cases[] = {
      {"conhost at its default 120x30, room for 213x50",
       {W::classic, true, {213, 50}, {120, 9001}, {120, 30}, 0},
       true,
       {160, 48},
       {160, 9001},
       0,
       true},
      {"conhost scrolled down its history keeps those rows in view",
       {W::classic, true, {213, 50}, {120, 9001}, {120, 30}, 4000},
       true,
       {160, 48},
       {160, 9001},
       4000,
       true},
      {"conhost with a buffer no taller than its window",
       {W::classic, true, {213, 50}, {120, 30}, {120, 30}, 0},
       true,
       {160, 48},
       {160, 48},
       0,
       true},
      {"conhost at the end of a short buffer moves up to fit",
       {W::classic, true, {213, 50}, {120, 60}, {120, 30}, 30},
       true,
       {160, 48},
       {160, 60},
       12,
       true},
      {"conhost at 150 % scaling: as large as it can show",
       {W::classic, true, {135, 40}, {120, 9001}, {120, 30}, 0},
       true,
       {135, 40},
       {135, 9001},
       0,
       true},
      {"conhost wider than asked but too low keeps its width",
       {W::classic, true, {213, 50}, {180, 9001}, {180, 30}, 0},
       true,
       {180, 48},
       {180, 9001},
       0,
       true},
      {"conhost already large enough",
       {W::classic, true, {213, 50}, {160, 9001}, {160, 48}, 0},
       false,
       {},
       {},
       0,
       true},
      {"conhost already larger",
       {W::classic, true, {300, 90}, {200, 9001}, {200, 60}, 0},
       false,
       {},
       {},
       0,
       true},
      {"conhost that cannot show more than it does",
       {W::classic, true, {120, 30}, {120, 9001}, {120, 30}, 0},
       false,
       {},
       {},
       0,
       true},
      {"conhost whose largest size is not known",
       {W::classic, true, {0, 0}, {120, 9001}, {120, 30}, 0},
       false,
       {},
       {},
       0,
       true},
      {"a hidden conhost window",
       {W::classic, false, {213, 50}, {120, 9001}, {120, 30}, 0},
       false,
       {},
       {},
       0,
       true},
      {"Windows Terminal",
       {W::pseudoconsole, true, {1904, 62}, {120, 30}, {120, 30}, 0},
       false,
       {},
       {},
       0,
       false},
      {"Windows Terminal whose stand-in window reports itself hidden",
       {W::pseudoconsole, false, {1904, 62}, {120, 30}, {120, 30}, 0},
       false,
       {},
       {},
       0,
       false},
      {"a headless pseudoconsole (ssh)",
       {W::pseudoconsole, false, {640, 18}, {80, 24}, {80, 24}, 0},
       false,
       {},
       {},
       0,
       false},
      {"Wine's console in a terminal, which passes the request on",
       {W::other, false, {120, 30}, {120, 30}, {120, 30}, 0},
       false,
       {},
       {},
       0,
       true},
      {"a console without a window",
       {W::other, false, {0, 0}, {120, 30}, {120, 30}, 0},
       false,
       {},
       {},
       0,
       true},
  };
  for (const Case& c : cases) {
    const WindowSizePlan plan = windowSizePlan(c.facts, kWanted);
    EXPECT_EQ(plan.escapeRequest, c.escape) << c.what;
    EXPECT_EQ(plan.resize.has_value(), c.resized) << c.what;
    if (!plan.resize || !c.resized) continue;
    EXPECT_EQ(plan.resize->window.columns, c.window.columns) << c.what;
    EXPECT_EQ(plan.resize->window.rows, c.window.rows) << c.what;
    EXPECT_EQ(plan.resize->buffer.columns, c.buffer.columns) << c.what;
    EXPECT_EQ(plan.resize->buffer.rows, c.buffer.rows) << c.what;
    EXPECT_EQ(plan.resize->top, c.top) << c.what;
  }
}

}  // namespace
}  // namespace term
