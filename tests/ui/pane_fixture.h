// Draws a pane on an in-memory screen from records set up by the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "shared/text.h"
#include "term/screen.h"
#include "ui/records.h"

namespace vmx {

class PaneTest : public ::testing::Test {
 protected:
  void SetUp() override { resetRecords(); }
  void TearDown() override { resetRecords(); }

  template <class Draw>
  term::Screen drawn(Draw draw, int w, int h) {
    term::Screen s(w + 2, h + 2);
    term::Rect r{1, 1, w, h};
    term::ClipGuard clip(s, r);
    s.fill(r, term::Cell{});
    draw(s, r.x, r.y, w, h);
    return s;
  }

  // A row of the pane (without the frame around it), trailing blanks kept.
  static std::string row(const term::Screen& s, int y, int w) { return s.rowText(y + 1, 1, w); }
};

}  // namespace vmx
