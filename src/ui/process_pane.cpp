#include "ui/process_pane.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "term/print.h"
#include "term/terminal.h"
#include "ui/app.h"
#include "ui/level_colors.h"
#include "ui/pane_print.h"
#include "ui/records.h"

namespace vmx {
namespace {

constexpr int kMinWidth = 100;
constexpr int kMinHeight = 20;

// The running event's progress text. May set a megabytes full scale of 0 to
// 1 in the record, so the percentage never divides by zero.
std::string progressText(OngoingInfoElement& ev) {
  switch (ev.infoScaleType) {
    case InfoScaleType_percent:
      return std::to_string(ev.infoProgress) + " %";
    case InfoScaleType_secondsticker:
      return std::to_string(ev.infoProgress) + " s";
    case InfoScaleType_megabytes: {
      if (ev.infoProgressTFull == 0) ev.infoProgressTFull = 1;
      double full = double(ev.infoProgressTFull);
      double progress = double(ev.infoProgress);
      char buf[128];
      std::snprintf(buf, sizeof buf, "%.1f / %.1f Mb (%.1f %%)", progress / 1024 / 1024,
                    full / 1024 / 1024, progress / full * 100);
      return buf;
    }
    case InfoScaleType_static:
      return ev.infoStaticProgress;
    default:
      return "PROG";
  }
}

// On the row the warning leaves free, short enough for a narrow pane.
std::string fontHint() {
  return std::string("или уменьшите шрифт: ") + term::fontSizeKey() + " и \u2212";
}

}  // namespace

void drawProcessPane(term::Screen& screen, int x, int y, int width, int height) {
  term::print(screen, "Процесс удаления Velmorix", x + 1, y, width - 2, term::Align::center,
              term::colors::white);
  drawRule(screen, x, y + 1, width);

  int line = 2;
  if (width < kMinWidth || height < kMinHeight) {
    term::print(screen, "[red]=НЕОБХОДИМО УВЕЛИЧИТЬ РАЗМЕР ЭТОГО ОКНА=", x + 1, y + 1, width - 2,
                term::Align::center, term::colors::orange);
    // A maximized window may still hold too few cells (a laptop's screen at
    // 150 %): then only a smaller font makes room.
    term::print(screen, fontHint(), x + 1, y + 2, width - 2, term::Align::center,
                term::colors::orange);
    isWinSizeOK.store(false);
    line = 3;
  } else {
    isWinSizeOK.store(true);
  }

  std::lock_guard<std::mutex> lock(recordsMutex());
  long n = long(InfoEvents.size());
  long first = n - height + 4;
  if (first < 0) first = 0;
  for (long i = first; i < n; ++i) {
    const InfoElement& ev = InfoEvents[size_t(i)];
    int lenName = textLength(ev.infoName);
    int lenRes = textLength(ev.infoResult);
    term::print(screen, ev.infoName, x + 1, y + line, lenName, term::Align::left,
                term::colors::white);
    term::print(screen, ev.infoResult, x + 1, y + line, width - 2, term::Align::right,
                levelColor(ev.infoLevel));
    fillDots(screen, x + lenName + 1, x + width - lenRes - 1, y + line);
    ++line;
  }

  OngoingInfoElement& running = OngoingEvent;
  if (running.infoName.empty()) {
    for (int col = x; col < x + width; ++col) {
      screen.set(col, y + line, term::Cell{U' ', kFillerFg, kFillerBg});
    }
    return;
  }
  std::string right = progressText(running);
  int lenName = textLength(running.infoName);
  int lenRight = textLength(right);
  term::print(screen, running.infoName, x + 1, y + line, lenName, term::Align::left,
              term::colors::lightCyan);
  term::print(screen, right, x + 1, y + line, width - 2, term::Align::right, term::colors::yellow);
  fillDots(screen, x + lenName + 1, x + width - lenRight - 1, y + line);
}

}  // namespace vmx
