// A plain box: clears its area to the background and hands the rectangle to
// a custom draw function, which may not draw outside it.
#pragma once

#include <functional>

#include "term/primitive.h"

namespace term {

class Box : public Primitive {
 public:
  using DrawFunc = std::function<void(Screen&, int x, int y, int w, int h)>;

  void setDrawFunc(DrawFunc f) { drawFunc_ = std::move(f); }
  void draw(Screen& screen) override;

 private:
  DrawFunc drawFunc_;
};

}  // namespace term
