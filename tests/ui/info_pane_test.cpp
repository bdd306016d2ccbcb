#include "ui/info_pane.h"

#include <string>
#include <vector>

#include "pane_fixture.h"

namespace vmx {
namespace {

class InfoPane : public PaneTest {};

constexpr int kW = 45;

TEST_F(InfoPane, OneOrTwoLinesByTotalLength) {
  struct Case {
    int nameLen, valueLen;
    std::vector<std::string> rows;  // then the next record's row
  };
  // width-5 fits on one line, width-4 does not; width-2 still takes two lines.
  const Case cases[] = {
      {20, 20, {" ииииииииииииииииииии...vvvvvvvvvvvvvvvvvvvv "}},
      {20,
       21,
       {" ииииииииииииииииииии....................... ",
        " ......................vvvvvvvvvvvvvvvvvvvvv "}},
      {1, 39, {" и...vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv "}},
      {1,
       40,
       {" и.......................................... ",
        " ...vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv "}},
      {5,
       43,
       {" иииии...................................... ",
        " vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv "}},
      {43,
       1,
       {" иииииииииииииииииииииииииииииииииииииииииии ",
        " ..........................................v "}},
  };
  for (const auto& c : cases) {
    resetRecords();
    std::string name;
    for (int i = 0; i < c.nameLen; ++i) name += "и";
    InfoData.push_back({name, InfoNormal, std::string(size_t(c.valueLen), 'v')});
    InfoData.push_back({"Next", InfoNeutal, "x"});
    term::Screen s = drawn(drawInfoPane, kW, 20);
    SCOPED_TRACE(std::to_string(c.nameLen) + "+" + std::to_string(c.valueLen));
    std::vector<std::string> rows;
    for (int y = 2; y < 2 + int(c.rows.size()) + 1; ++y) rows.push_back(row(s, y, kW));
    std::vector<std::string> expected = c.rows;
    expected.push_back(" Next......................................x ");
    EXPECT_EQ(rows, expected);
    const int valueRow = 2 + int(c.rows.size()) - 1;
    EXPECT_EQ(s.at(1 + kW - 2, valueRow + 1).fg, term::colors::green);
  }
}

TEST_F(InfoPane, TooLongShowsWarningWithoutAdvancing) {
  InfoData.push_back({"Экран 1", InfoNormal, std::string(kW - 1, 'v')});
  InfoData.push_back({"VIN", InfoNormal, "X"});
  InfoData.push_back({"Тип блока головного", InfoNormal, std::string(kW - 1, 'v')});
  term::Screen s = drawn(drawInfoPane, kW, 20);
  // "РАСШИРЬ!" within as many cells as the label has; the next row lands on it.
  EXPECT_EQ(row(s, 2, kW), " VIN.......................................X ");
  EXPECT_EQ(row(s, 3, kW).substr(0, 1 + std::string("РАСШИРЬ!").size()), " РАСШИРЬ!");
  EXPECT_EQ(s.at(2, 4).fg, term::colors::red);
  EXPECT_EQ(row(s, 4, kW), std::string(kW, ' '));
}

TEST_F(InfoPane, ValueColoursIncludingGray) {
  struct Case {
    int64_t level;
    term::Color color;
  };
  const Case cases[] = {{InfoNeutal, term::colors::white},
                        {InfoNormal, term::colors::green},
                        {InfoWaring, term::colors::orange},
                        {InfoError, term::colors::red},
                        {InfoCritical, term::colors::red},
                        {InfoNeutralGray, term::colors::gray},
                        {7, term::colors::blue}};
  for (const auto& c : cases) InfoData.push_back({"Host OS", c.level, "Linux"});
  term::Screen s = drawn(drawInfoPane, kW, 20);
  for (int i = 0; i < int(std::size(cases)); ++i) {
    EXPECT_EQ(row(s, 2 + i, kW), " Host OS...............................Linux ");
    EXPECT_EQ(s.at(kW - 1, 3 + i).fg, cases[i].color) << i;
  }
}

TEST_F(InfoPane, EmptyListDrawsTitleAndRule) {
  term::Screen s = drawn(drawInfoPane, kW, 10);
  EXPECT_EQ(row(s, 0, kW), "                 Информация                  ");
  EXPECT_EQ(row(s, 1, kW), "   ───────────────────────────────────────   ");
  for (int y = 2; y < 10; ++y) EXPECT_EQ(row(s, y, kW), std::string(kW, ' '));
}

}  // namespace
}  // namespace vmx
