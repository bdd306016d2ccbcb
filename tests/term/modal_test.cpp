#include "term/modal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace term {
namespace {

TEST(Modal, SitsCentredOneThirdWideWithWrappedText) {
  Modal m;
  m.setText("Короткий текст");
  m.addButtons({"ДА", "НЕТ"});
  m.setBackgroundColor(colors::yellowGreen);
  m.setButtonColor(colors::yellowGreen);
  Screen s(160, 48);
  m.setRect(Rect{0, 0, 160, 48});
  m.draw(s);
  // 53 cells of text + 4 = 57 wide; 1 line + 6 = 7 high.
  int x = (160 - 57) / 2, y = (48 - 7) / 2;
  EXPECT_EQ(s.rowText(y, x, 1), "┌");
  EXPECT_EQ(s.rowText(y, x + 56, 1), "┐");
  EXPECT_EQ(s.rowText(y + 6, x, 1), "└");
  EXPECT_EQ(s.rowText(y + 1).find("Короткий текст") != std::string::npos, true);
  EXPECT_EQ(s.at(x + 1, y + 1).bg, colors::yellowGreen);
  // Button row: the focused first button inverts the colours.
  std::string row = s.rowText(y + 4);
  size_t da = row.find("ДА");
  ASSERT_NE(da, std::string::npos);
  ASSERT_NE(row.find("НЕТ"), std::string::npos);
  int daX = x + 2 + (53 - (2 + 6 + 3 + 6 - 2)) / 2 + 2;
  EXPECT_EQ(s.rowText(y + 4, daX, 2), "ДА");
  EXPECT_EQ(s.at(daX, y + 4).bg, colors::white);
  EXPECT_EQ(s.at(daX, y + 4).fg, colors::yellowGreen);
  EXPECT_EQ(s.at(daX + 8, y + 4).bg, colors::yellowGreen);
  EXPECT_EQ(s.at(daX + 8, y + 4).fg, colors::white);
}

TEST(Modal, LongTextWrapsAndButtonsCanWidenIt) {
  Modal m;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "слово ";
  m.setText(text);
  Screen s(60, 30);
  m.setRect(Rect{0, 0, 60, 30});
  m.draw(s);
  // 20 cells per line: "слово слово слово" (17), 10 lines, 16 rows high.
  int top = (30 - 16) / 2;
  EXPECT_EQ(s.rowText(top, (60 - 24) / 2, 1), "┌");
  EXPECT_EQ(s.rowText(top + 15, (60 - 24) / 2, 1), "└");

  // Buttons wider than a third of the screen widen the dialog: 28+6 + 10+6 - 2.
  Modal wide;
  wide.addButtons({"очень длинная надпись кнопки", "и ещё одна"});
  Screen t(60, 10);
  wide.setRect(Rect{0, 0, 60, 10});
  wide.draw(t);
  EXPECT_EQ(t.rowText(1, 4, 1), "┌");
  EXPECT_EQ(t.rowText(1, 55, 1), "┐");
  EXPECT_EQ(t.rowText(5, 8, 28), "очень длинная надпись кнопки");
}

TEST(Modal, FocusMovesAndEnterPressesTheFocusedButton) {
  Modal m;
  m.addButtons({"ДА", "НЕТ"});
  std::vector<std::string> pressed;
  m.setDoneFunc([&](int, const std::string& label) { pressed.push_back(label); });
  struct Step {
    Key key;
    int focusAfter;
  };
  const Step steps[] = {{Key::enter, 0}, {Key::tab, 1},     {Key::enter, 1},  {Key::tab, 0},
                        {Key::right, 1}, {Key::right, 0},   {Key::left, 1},   {Key::up, 0},
                        {Key::down, 1},  {Key::backtab, 0}, {Key::escape, 0}, {Key::rune, 0}};
  for (const auto& st : steps) {
    m.handleKey(KeyEvent{st.key, U'x'});
    EXPECT_EQ(m.focusedButton(), st.focusAfter) << int(st.key);
  }
  EXPECT_EQ(pressed, (std::vector<std::string>{"ДА", "НЕТ"}));
  EXPECT_FALSE(m.handleKey(KeyEvent{Key::escape}));
}

TEST(Modal, NoButtonsIgnoresKeys) {
  Modal m;
  bool called = false;
  m.setDoneFunc([&](int, const std::string&) { called = true; });
  m.handleKey(KeyEvent{Key::enter});
  m.handleKey(KeyEvent{Key::tab});
  EXPECT_FALSE(called);
  EXPECT_EQ(m.focusedButton(), 0);
}

}  // namespace
}  // namespace term
