#include "term/grid.h"

#include <gtest/gtest.h>

#include <memory>

#include "term/box.h"

namespace term {
namespace {

struct Layout {
  Rect header, left, right, title;
};

Layout layoutFor(int w, int h) {
  auto grid = std::make_shared<Grid>();
  grid->setRows({4, 0, 1});
  grid->setColumns({-5, -2});
  grid->setBorders(true);
  auto header = std::make_shared<Box>(), left = std::make_shared<Box>(),
       right = std::make_shared<Box>(), title = std::make_shared<Box>();
  grid->addItem(header, 0, 0, 1, 2, 0, 0, false);
  grid->addItem(title, 2, 0, 1, 2, 1, 0, false);
  grid->addItem(left, 1, 0, 1, 1, 0, 0, true);
  grid->addItem(right, 1, 1, 1, 1, 0, 0, false);
  Screen s(w, h);
  grid->setRect(Rect{0, 0, w, h});
  grid->draw(s);
  return {header->rect(), left->rect(), right->rect(), title->rect()};
}

TEST(Grid, SharesWidthFiveToTwoAndKeepsFixedRows) {
  struct Case {
    int w, h, leftW, rightW, middleH;
  };
  const Case cases[] = {
      {160, 48, 112, 45, 39}, {142, 48, 99, 40, 39}, {143, 29, 100, 40, 20}, {99, 20, 68, 28, 11}};
  for (const auto& c : cases) {
    Layout l = layoutFor(c.w, c.h);
    EXPECT_EQ(l.left.w, c.leftW) << c.w;
    EXPECT_EQ(l.right.w, c.rightW) << c.w;
    EXPECT_EQ(l.left.h, c.middleH) << c.h;
    EXPECT_EQ(l.header.h, 4);
    EXPECT_EQ(l.title.h, 1);
    EXPECT_EQ(l.header.w, c.w - 2);
  }
  Layout l = layoutFor(160, 48);
  EXPECT_EQ(l.header.x, 1);
  EXPECT_EQ(l.header.y, 1);
  EXPECT_EQ(l.left.x, 1);
  EXPECT_EQ(l.left.y, 6);
  EXPECT_EQ(l.right.x, 114);
  EXPECT_EQ(l.title.y, 46);
}

TEST(Grid, DrawsJoinedWhiteBorders) {
  auto grid = std::make_shared<Grid>();
  grid->setRows({1, 0, 1});
  grid->setColumns({-1, -1});
  grid->setBorders(true);
  grid->addItem(std::make_shared<Box>(), 0, 0, 1, 2, 0, 0, false);
  grid->addItem(std::make_shared<Box>(), 1, 0, 1, 1, 0, 0, false);
  grid->addItem(std::make_shared<Box>(), 1, 1, 1, 1, 0, 0, false);
  grid->addItem(std::make_shared<Box>(), 2, 0, 1, 2, 0, 0, false);
  Screen s(7, 7);
  grid->setRect(Rect{0, 0, 7, 7});
  grid->draw(s);
  const char* want[] = {"┌─────┐", "│     │", "├──┬──┤", "│  │  │",
                        "├──┴──┤", "│     │", "└─────┘"};
  for (int y = 0; y < 7; ++y) EXPECT_EQ(s.rowText(y), want[y]) << y;
  EXPECT_EQ(s.at(0, 0).fg, colors::white);
}

}  // namespace
}  // namespace term
