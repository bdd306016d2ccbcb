// A modal dialog centred on the screen: word-wrapped text over a coloured
// interior, a row of buttons, a single-line border. Tab, Shift+Tab, Left and
// Right move the focus between the buttons, Up and Down leave it; ENTER
// presses the focused one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "term/primitive.h"

namespace term {

class Modal : public Primitive {
 public:
  using DoneFunc = std::function<void(int index, const std::string& label)>;

  void setText(std::string text) { text_ = std::move(text); }
  const std::string& text() const { return text_; }
  void addButtons(const std::vector<std::string>& labels);
  const std::vector<std::string>& buttons() const { return buttons_; }
  void setBackgroundColor(Color c) { background_ = c; }
  // Unfocused buttons show their label on this colour; the focused one shows
  // it as the label's colour.
  void setButtonColor(Color c) { buttonColor_ = c; }
  void setDoneFunc(DoneFunc f) { done_ = std::move(f); }
  int focusedButton() const { return focus_; }

  // The dialog places itself in the middle of the area it is given.
  void draw(Screen& screen) override;
  bool handleKey(const KeyEvent& k) override;

 private:
  std::string text_;
  std::vector<std::string> buttons_;
  Color background_ = colors::blue;
  Color buttonColor_ = colors::blue;
  Color frameColor_ = colors::white;
  Color frameBackground_ = colors::blue;
  DoneFunc done_;
  int focus_ = 0;
};

}  // namespace term
