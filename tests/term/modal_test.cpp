#include "term/modal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/key_bytes.h"
#include "term/key_records.h"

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
  // Up and Down leave the focus of the one row of buttons alone.
  const Step steps[] = {{Key::enter, 0},  {Key::tab, 1},     {Key::enter, 1}, {Key::tab, 0},
                        {Key::right, 1},  {Key::right, 0},   {Key::left, 1},  {Key::up, 1},
                        {Key::down, 1},   {Key::backtab, 0}, {Key::down, 0},  {Key::up, 0},
                        {Key::escape, 0}, {Key::rune, 0}};
  for (const auto& st : steps) {
    m.handleKey(KeyEvent{st.key, U'x'});
    EXPECT_EQ(m.focusedButton(), st.focusAfter) << int(st.key);
  }
  EXPECT_EQ(pressed, (std::vector<std::string>{"ДА", "НЕТ"}));
  EXPECT_FALSE(m.handleKey(KeyEvent{Key::escape}));
}

// A wheel or trackpad scroll in the alternate screen without mouse
// reporting reaches the program as Up and Down: in the bytes of either
// cursor-key mode (xterm, VTE, Terminal.app, iTerm2, tmux), or as the
// console's key records (Windows Terminal through its pseudoconsole). A
// user who scrolls to read the warning and then presses ENTER gets the
// button that had the focus before.
TEST(Modal, AScrollNeverChangesWhichButtonEnterPresses) {
  struct Scroll {
    const char* what;
    std::string bytes;
    std::vector<KeyRecord> records;
  };
  const KeyRecord up{true, 1, 0x26, 0, false}, down{true, 1, 0x28, 0, false};
  const Scroll scrolls[] = {
      {"one line down, normal cursor keys", "\x1b[B", {}},
      {"one line up, normal cursor keys", "\x1b[A", {}},
      {"one line down, application cursor keys", "\x1bOB", {}},
      {"one line up, application cursor keys", "\x1bOA", {}},
      {"a notch of the wheel: three lines", "\x1b[B\x1b[B\x1b[B", {}},
      {"a swipe down and back", "\x1bOB\x1bOB\x1bOB\x1bOA", {}},
      {"console records down", "", {down}},
      {"console records up", "", {up}},
      {"console records, repeated", "", {KeyRecord{true, 3, 0x28, 0, false}}},
      {"console records, a swipe", "", {down, down, up}},
  };
  for (const Scroll& sc : scrolls) {
    std::vector<KeyEvent> keys = decodeKeyBytes(sc.bytes, true).keys;
    char16_t high = 0;
    for (const KeyEvent& k : decodeKeyRecords(sc.records, &high)) keys.push_back(k);
    ASSERT_FALSE(keys.empty()) << sc.what;
    for (int startFocus : {0, 1}) {
      Modal m;
      m.addButtons({"Отмена", "Удалить"});
      std::vector<std::string> pressed;
      m.setDoneFunc([&](int, const std::string& label) { pressed.push_back(label); });
      if (startFocus == 1) m.handleKey(KeyEvent{Key::tab});
      for (const KeyEvent& k : keys) m.handleKey(k);
      m.handleKey(KeyEvent{Key::enter});
      EXPECT_EQ(pressed, std::vector<std::string>{startFocus == 0 ? "Отмена" : "Удалить"})
          << sc.what;
    }
  }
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
