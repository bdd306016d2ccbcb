#include "term/console_size.h"

#include <algorithm>

namespace term {
namespace {

std::optional<ConsoleResize> ownSize(const ConsoleFacts& facts, CellSize wanted) {
  if (facts.window != ConsoleWindow::classic || !facts.windowVisible) return std::nullopt;
  const int columns =
      std::max(facts.shown.columns, std::min(wanted.columns, facts.largest.columns));
  const int rows = std::max(facts.shown.rows, std::min(wanted.rows, facts.largest.rows));
  if (columns <= 0 || rows <= 0) return std::nullopt;
  if (columns == facts.shown.columns && rows == facts.shown.rows) return std::nullopt;
  ConsoleResize r;
  r.window = {columns, rows};
  r.buffer = {std::max(facts.buffer.columns, columns), std::max(facts.buffer.rows, rows)};
  // The rows the user was looking at stay in view where the buffer allows.
  r.top = std::clamp(facts.shownTop, 0, r.buffer.rows - rows);
  return r;
}

}  // namespace

ConsoleWindow consoleWindowOfClass(std::string_view windowClass) {
  if (windowClass == "ConsoleWindowClass") return ConsoleWindow::classic;
  if (windowClass == "PseudoConsoleWindow") return ConsoleWindow::pseudoconsole;
  return ConsoleWindow::other;
}

WindowSizePlan windowSizePlan(const ConsoleFacts& facts, CellSize wanted) {
  WindowSizePlan plan;
  plan.resize = ownSize(facts, wanted);
  plan.escapeRequest = facts.window != ConsoleWindow::pseudoconsole;
  return plan;
}

}  // namespace term
