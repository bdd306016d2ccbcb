// The base of every widget: a rectangle, a draw into the screen, and keys.
#pragma once

#include "term/keys.h"
#include "term/screen.h"

namespace term {

class Primitive {
 public:
  virtual ~Primitive() = default;

  void setRect(const Rect& r) { rect_ = r; }
  const Rect& rect() const { return rect_; }

  virtual void draw(Screen& screen) = 0;
  // True when the key was used.
  virtual bool handleKey(const KeyEvent&) { return false; }

 protected:
  Rect rect_;
};

}  // namespace term
