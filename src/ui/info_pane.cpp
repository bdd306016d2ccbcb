#include "ui/info_pane.h"

#include <mutex>

#include "term/print.h"
#include "ui/level_colors.h"
#include "ui/pane_print.h"
#include "ui/records.h"

namespace vmx {

void drawInfoPane(term::Screen& screen, int x, int y, int width, int /*height*/) {
  term::print(screen, "Информация ", x + 1, y, width - 2, term::Align::center, term::colors::white);
  drawRule(screen, x, y + 1, width);

  std::lock_guard<std::mutex> lock(recordsMutex());
  int line = 2;
  for (const InfoElement& row : InfoData) {
    int lenName = textLength(row.infoName);
    int lenRes = textLength(row.infoResult);
    term::Color valueColor = infoLevelColor(row.infoLevel);
    if (lenName > width - 2 || lenRes > width - 2) {
      // Too long for the pane even on a line of its own. The next row is
      // drawn over the word on the same line.
      term::print(screen, "РАСШИРЬ!", x + 1, y + line, lenName, term::Align::left,
                  term::colors::red);
      continue;
    }
    term::print(screen, row.infoName, x + 1, y + line, lenName, term::Align::left,
                term::colors::white);
    if (lenName + lenRes < width - 4) {
      term::print(screen, row.infoResult, x + 1, y + line, width - 2, term::Align::right,
                  valueColor);
      fillDots(screen, x + lenName + 1, x + width - lenRes - 1, y + line);
      line += 1;
    } else {
      fillDots(screen, x + lenName + 1, x + width - 1, y + line);
      term::print(screen, row.infoResult, x + 1, y + line + 1, width - 2, term::Align::right,
                  valueColor);
      fillDots(screen, x + 1, x + width - lenRes - 1, y + line + 1);
      line += 2;
    }
  }
}

}  // namespace vmx
