#include "term/box.h"

namespace term {

void Box::draw(Screen& screen) {
  ClipGuard clip(screen, rect_);
  screen.fill(rect_, Cell{U' ', colors::white, colors::black});
  if (drawFunc_) drawFunc_(screen, rect_.x, rect_.y, rect_.w, rect_.h);
}

}  // namespace term
