#include "ui/layout.h"

#include <gtest/gtest.h>

#include <sstream>

#include "headless_app.h"
#include "term/print.h"

namespace vmx {
namespace {

TEST(Header, FourLinesOfThirtyColumnsInRed) {
  std::string text = kHeaderText;
  ASSERT_EQ(text.rfind("[red]", 0), 0u);
  std::istringstream lines(text.substr(5));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    EXPECT_EQ(line.size(), 30u) << count;
    ++count;
  }
  EXPECT_EQ(count, 4);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_STREQ(kTitleText, "");
}

class Layout : public HeadlessApp {};

TEST_F(Layout, BorderedGridWithHeaderAndPanes) {
  uiApp->queueUpdateDraw([] {});
  term::Screen s = screen();
  EXPECT_EQ(s.rowText(0, 0, 1), "┌");
  EXPECT_EQ(s.rowText(5, 113, 1), "┬");
  EXPECT_EQ(s.rowText(45, 113, 1), "┴");
  EXPECT_EQ(s.rowText(47, 159, 1), "┘");
  EXPECT_EQ(s.at(0, 0).fg, term::colors::white);
  // The header: four centred red lines in rows 1..4.
  std::istringstream lines(std::string(kHeaderText).substr(5));
  std::string line;
  for (int y = 1; y <= 4; ++y) {
    std::getline(lines, line);
    EXPECT_EQ(s.rowText(y, 1 + (158 - 30) / 2, 30), line);
    EXPECT_EQ(s.at(1 + (158 - 30) / 2 + 29, y).fg, term::colors::red);
  }
  EXPECT_NE(s.rowText(6, 1, 112).find("Процесс удаления Velmorix"), std::string::npos);
  EXPECT_NE(s.rowText(6, 114, 45).find("Информация"), std::string::npos);
  EXPECT_TRUE(isWinSizeOK.load());
  EXPECT_EQ(ui_pages->pageNames(), (std::vector<std::string>{"main", "modal"}));
  EXPECT_FALSE(ui_pages->isVisible("modal"));
}

TEST_F(Layout, NarrowWindowWarnsAndWideEnoughPasses) {
  struct Case {
    int w, h;
    bool ok;
  };
  const Case cases[] = {{142, 48, false}, {143, 29, true}, {143, 28, false}, {160, 48, true}};
  for (const auto& c : cases) {
    headless->resize(c.w, c.h);
    for (int i = 0; i < 400 && screen().width() != c.w; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    uiApp->queueUpdateDraw([] {});
    EXPECT_EQ(isWinSizeOK.load(), c.ok) << c.w << "x" << c.h;
    EXPECT_EQ(screenHas("=НЕОБХОДИМО УВЕЛИЧИТЬ РАЗМЕР ЭТОГО ОКНА="), !c.ok) << c.w;
  }
}

}  // namespace
}  // namespace vmx
