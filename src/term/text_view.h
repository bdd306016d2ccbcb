// Colour-tagged text, one line per row, each line centred.
#pragma once

#include <string>

#include "term/primitive.h"

namespace term {

class TextView : public Primitive {
 public:
  explicit TextView(std::string text = {}) : text_(std::move(text)) {}
  void setText(std::string text) { text_ = std::move(text); }
  const std::string& text() const { return text_; }
  void setTextColor(Color c) { textColor_ = c; }
  void draw(Screen& screen) override;

 private:
  std::string text_;
  Color textColor_ = colors::white;
};

}  // namespace term
