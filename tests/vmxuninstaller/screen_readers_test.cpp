// The readers of the captured screen that the whole runs judge by, on
// screens shaped as tmux captures the program's.
#include "screen_readers.h"

#include <gtest/gtest.h>

namespace vmx::runs {
namespace {

const std::string kPrompt = "Нажмите ENTER для выхода";

TEST(Words, CompareTextsWhateverTheirLineBreaks) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"", ""},
      {" \n\t ", ""},
      {"Удаление  завершено!\n Спасибо", "Удаление завершено! Спасибо"},
      {"\n\n  VIN:LW4 \n", "VIN:LW4"},
  };
  for (const auto& c : cases) EXPECT_EQ(words(c.text), c.words) << c.text;
}

TEST(DialogAround, ReadsTheInteriorOfTheFrameAroundThePrompt) {
  const std::vector<std::string> screen = {
      "Информация                          ", "   ┌──────────────────────────────┐ ",
      "   │ Удаление завершено! Спасибо, │ ", "   │ что выбрали Velmorix.        │ ",
      "   │                              │ ", "   │ Нажмите ENTER для выхода     │ ",
      "   │           [ Выход ]          │ ", "   └──────────────────────────────┘ ",
      "│ a side line of another pane     │",
  };
  const auto d = dialogAround(screen, kPrompt);
  ASSERT_TRUE(d);
  EXPECT_EQ(
      d->text,
      "Удаление завершено! Спасибо, что выбрали Velmorix. Нажмите ENTER для выхода [ Выход ]");
  EXPECT_EQ(d->row, 5);
}

TEST(DialogAround, FindsNothingWithoutAFramedPrompt) {
  const std::vector<std::vector<std::string>> screens = {
      {},
      {"┌─────┐", "│ Да  │", "└─────┘"},
      // The prompt outside any frame: no side line to its right.
      {"Нажмите ENTER для выхода"},
  };
  for (const auto& s : screens) EXPECT_FALSE(dialogAround(s, kPrompt)) << joined(s);
}

TEST(BackgroundBefore, IsTheLastBackgroundSetBeforeTheText) {
  const struct {
    const char* row;
    bool consolePalette;
    Colour colour;
  } cases[] = {
      {"\x1b[42m  Нажмите", false, Colour::green},
      {"\x1b[1;48;5;34m  Нажмите", false, Colour::green},
      {"\x1b[38;5;0;48;5;214m Нажмите", false, Colour::orange},
      {"\x1b[48;2;255;165;0mНажмите", false, Colour::orange},
      {"\x1b[41mНажмите", false, Colour::red},
      {"\x1b[97;48;5;196mНажмите", false, Colour::red},
      // Dark yellow is orange only on a console's palette.
      {"\x1b[30;43mНажмите", true, Colour::orange},
      {"\x1b[30;43mНажмите", false, Colour::other},
      // The last one counts; a reset or the default ends it.
      {"\x1b[41m x \x1b[42mНажмите", false, Colour::green},
      {"\x1b[42m x \x1b[0mНажмите", false, Colour::other},
      {"\x1b[42m x \x1b[mНажмите", false, Colour::other},
      {"\x1b[42m x \x1b[49mНажмите", false, Colour::other},
      // Set after the text: not its colour.
      {"Нажмите \x1b[41m", false, Colour::other},
      {"\x1b[41m no prompt here", false, Colour::other},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(colourName(backgroundBefore(c.row, "Нажмите", c.consolePalette)),
                 colourName(c.colour))
        << c.row;
  }
}

TEST(TextColourAt, ReadsTheForegroundInForceFromTheTop) {
  const struct {
    std::vector<std::string> screen;
    const char* colour;
  } cases[] = {
      {{"\x1b[30;42mОбнаружена"}, "black"},
      {{"\x1b[38;5;16mОбнаружена"}, "black"},
      {{"\x1b[38;2;255;255;255;41mОбнаружена"}, "white"},
      {{"\x1b[97mОбнаружена"}, "white"},
      // Set on an earlier row, still in force.
      {{"\x1b[30;48;5;214m warning", "Обнаружена"}, "black"},
      // A palette index is no colour code: 48;5;30 sets no foreground.
      {{"\x1b[97m\x1b[48;5;30mОбнаружена"}, "white"},
      {{"\x1b[38;5;37mОбнаружена"}, "other (38;5;37)"},
      {{"\x1b[30m x \x1b[0mОбнаружена"}, "other ()"},
      {{"\x1b[30m x \x1b[39mОбнаружена"}, "other ()"},
      {{"\x1b[30m no such text"}, "not found"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(textColourAt(c.screen, "Обнаружена"), c.colour) << joined(c.screen);
}

}  // namespace
}  // namespace vmx::runs
