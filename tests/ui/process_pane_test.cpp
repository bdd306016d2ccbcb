#include "ui/process_pane.h"

#include <algorithm>
#include <string>

#include "pane_fixture.h"
#include "ui/app.h"

namespace vmx {
namespace {

using term::colors::blue;
using term::colors::darkGray;
using term::colors::green;
using term::colors::lightCyan;
using term::colors::orange;
using term::colors::red;
using term::colors::white;
using term::colors::yellow;

class ProcessPane : public PaneTest {};

TEST_F(ProcessPane, FinishedEventsShowDottedResultsColouredByLevel) {
  struct Case {
    int64_t level;
    term::Color color;
  };
  const Case cases[] = {{InfoNeutal, white}, {InfoNormal, green}, {InfoWaring, orange},
                        {InfoError, red},    {InfoCritical, red}, {InfoNeutralGray, blue},
                        {-1, blue},          {42, blue}};
  for (const auto& c : cases) InfoEvents.push_back({"Запуск сервера", c.level, "СБОЙ"});
  term::Screen s = drawn(drawProcessPane, 112, 39);
  EXPECT_EQ(row(s, 0, 112).find("Процесс удаления Velmorix"), size_t(43));
  for (int i = 0; i < int(std::size(cases)); ++i) {
    int y = 2 + i;
    // clang-format off
    EXPECT_EQ(row(s, y, 112), " Запуск сервера............................................................................................СБОЙ ") << i;
    // clang-format on
    EXPECT_EQ(s.at(1 + 1, y + 1).fg, white);                  // name
    EXPECT_EQ(s.at(1 + 20, y + 1).fg, darkGray);              // a dot
    EXPECT_EQ(s.at(1 + 107, y + 1).fg, cases[i].color) << i;  // result
    EXPECT_EQ(s.at(1 + 111, y + 1).ch, U' ');
  }
  // Nothing running: the row under the list is blank.
  EXPECT_EQ(row(s, 2 + int(std::size(cases)), 112), std::string(112, ' '));
  EXPECT_TRUE(isWinSizeOK.load());
}

TEST_F(ProcessPane, RunningEventShowsItsScale) {
  struct Case {
    int64_t scale;
    uint64_t progress, full;
    const char* row;
    uint64_t fullAfter;
  };
  // Rows in full, 112 cells: dots from the name to the scale, a blank at each end.
  // clang-format off
  const Case cases[] = {
      {InfoScaleType_percent, 42, 0,               " Загрузка..................................................................................................42 % ", 0},
      {InfoScaleType_secondsticker, 5, 0,          " Загрузка...................................................................................................5 s ", 0},
      {InfoScaleType_megabytes, 1572864, 10485760, " Загрузка................................................................................1.5 / 10.0 Mb (15.0 %) ", 10485760},
      {InfoScaleType_megabytes, 0, 0,              " Загрузка..................................................................................0.0 / 0.0 Mb (0.0 %) ", 1},
      {InfoScaleType_megabytes, 5, 0,              " Загрузка................................................................................0.0 / 0.0 Mb (500.0 %) ", 1},
      {InfoScaleType_static, 0, 0,                 " Загрузка.............................................................................................Ждём окно ", 0},
      {4, 1, 1,                                    " Загрузка..................................................................................................PROG ", 1},
      {-1, 1, 1,                                   " Загрузка..................................................................................................PROG ", 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    resetRecords();
    InfoEvents.push_back({"Готово", InfoNormal, "OK"});
    OngoingEvent = {"Загрузка", c.progress, c.full, c.scale, "Ждём окно"};
    term::Screen s = drawn(drawProcessPane, 112, 39);
    EXPECT_EQ(row(s, 3, 112), c.row);
    EXPECT_EQ(s.at(2, 4).fg, lightCyan);
    EXPECT_EQ(s.at(110, 4).fg, yellow);
    EXPECT_EQ(OngoingEvent.infoProgressTFull, c.fullAfter) << c.row;
  }
}

TEST_F(ProcessPane, SizeTestWarnsOverTheRule) {
  struct Case {
    int w, h;
    bool ok;
  };
  const Case cases[] = {{99, 39, false}, {112, 19, false}, {100, 20, true}, {99, 19, false}};
  for (const auto& c : cases) {
    isWinSizeOK = !c.ok;
    term::Screen s = drawn(drawProcessPane, c.w, c.h);
    EXPECT_EQ(isWinSizeOK.load(), c.ok) << c.w << "x" << c.h;
    std::string rule = row(s, 1, c.w);
    bool warned = rule.find("=НЕОБХОДИМО УВЕЛИЧИТЬ РАЗМЕР ЭТОГО ОКНА=") != std::string::npos;
    EXPECT_EQ(warned, !c.ok) << c.w << "x" << c.h;
    EXPECT_EQ(rule.substr(0, 6), "   ─") << "the rule's left end stays visible";
    if (warned) {
      int at = int(utf8Length(rule.substr(0, rule.find("="))));
      EXPECT_EQ(s.at(1 + at, 2).fg, red);
    }
    // Below it, centred, how else to make room: the key of the host's
    // terminals, then U+2212 MINUS SIGN.
    std::string hint = row(s, 2, c.w);
    const bool hinted =
        hint.find("или уменьшите шрифт: Ctrl и \xE2\x88\x92") != std::string::npos ||
        hint.find("или уменьшите шрифт: Cmd и \xE2\x88\x92") != std::string::npos;
    EXPECT_EQ(hinted, !c.ok) << c.w << "x" << c.h << ": " << hint;
    if (hinted) {
      const size_t left = hint.find_first_not_of(' ');
      const size_t right = hint.size() - 1 - hint.find_last_not_of(' ');
      EXPECT_LE(left > right ? left - right : right - left, 1u) << hint;
      EXPECT_EQ(s.at(1 + int(left), 3).fg, orange);
    }
  }
}

TEST_F(ProcessPane, ShowsOnlyTheLatestEventsThatFit) {
  for (int i = 0; i < 30; ++i) InfoEvents.push_back({"Шаг " + std::to_string(i), InfoNormal, "OK"});
  OngoingEvent = {"Идёт", 3, 0, InfoScaleType_secondsticker, ""};
  // 20 rows: events 14..29 on rows 2..17, the running event on row 18.
  term::Screen s = drawn(drawProcessPane, 100, 20);
  // clang-format off
  EXPECT_EQ(row(s, 2, 100),  " Шаг 14..........................................................................................OK ");
  EXPECT_EQ(row(s, 17, 100), " Шаг 29..........................................................................................OK ");
  EXPECT_EQ(row(s, 18, 100), " Идёт...........................................................................................3 s ");
  // With the warning the list starts a row lower: the running event lands on the last row.
  term::Screen w = drawn(drawProcessPane, 99, 20);
  EXPECT_EQ(row(w, 3, 99),   " Шаг 14.........................................................................................OK ");
  EXPECT_EQ(row(w, 19, 99),  " Идёт..........................................................................................3 s ");
  // clang-format on
  EXPECT_EQ(InfoEvents.size(), 30u);
}

// A car that earns a warning per listed package: the list keeps a bounded
// tail, newest last and in order, and the pane still shows the newest.
TEST_F(ProcessPane, HistoryStaysBoundedWithTheNewestInOrder) {
  const size_t finished = 5 * kEventsKept + 3;
  size_t most = 0;
  for (size_t i = 0; i < finished; ++i) {
    addEventData("Шаг " + std::to_string(i), 0, 100, InfoScaleType_secondsticker);
    finishEventData("WARN", InfoWaring);
    most = std::max(most, InfoEvents.size());
  }
  EXPECT_LT(most, 2 * kEventsKept);
  ASSERT_GE(InfoEvents.size(), kEventsKept);
  const size_t first = finished - InfoEvents.size();
  for (size_t k = 0; k < InfoEvents.size(); ++k) {
    ASSERT_EQ(InfoEvents[k].infoName, "Шаг " + std::to_string(first + k)) << k;
  }
  term::Screen s = drawn(drawProcessPane, 100, 20);
  // clang-format off
  EXPECT_EQ(row(s, 17, 100), " Шаг 5002......................................................................................WARN ");
  // clang-format on
  EXPECT_EQ(s.at(1 + 97, 18).fg, orange);
}

TEST_F(ProcessPane, LongNameIsOverlappedByTheResult) {
  std::string name(120, 'n');
  InfoEvents.push_back({name, InfoNormal, "OK"});
  term::Screen s = drawn(drawProcessPane, 100, 20);
  EXPECT_EQ(row(s, 2, 100), " " + std::string(96, 'n') + "OK" + "n");
}

}  // namespace
}  // namespace vmx
