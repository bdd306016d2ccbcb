// How the program asks the Windows console for a window size. Pure over
// what the console reports, so that each host's tests check it.
//
// Only conhost's own window follows the console's size. A pseudoconsole
// (Windows Terminal, the default for a double-clicked program since
// Windows 11 22H2; also ssh and editors' terminals) takes a new size, from
// the size calls and from the xterm request alike, and its terminal stays
// as it is: the program would then read and draw for a window the user
// does not have. There the largest size reported means nothing either
// (about one column per pixel).
#pragma once

#include <optional>
#include <string_view>

namespace term {

// The window GetConsoleWindow names, by its class.
enum class ConsoleWindow {
  classic,        // conhost's own window
  pseudoconsole,  // a pseudoconsole's hidden stand-in; a terminal elsewhere shows the text
  other,          // none, or one not known (Wine's, whose console is a terminal's)
};

ConsoleWindow consoleWindowOfClass(std::string_view windowClass);

struct CellSize {
  int columns = 0;
  int rows = 0;
};

struct ConsoleFacts {
  ConsoleWindow window = ConsoleWindow::other;
  bool windowVisible = false;
  CellSize largest;  // GetLargestConsoleWindowSize; 0 where it failed
  CellSize buffer;   // the screen buffer
  CellSize shown;    // the window onto it (srWindow)
  int shownTop = 0;  // its first row in the buffer
};

// The buffer first (a window is never larger than its buffer), then the
// window at the buffer's left edge.
struct ConsoleResize {
  CellSize buffer;
  CellSize window;
  int top = 0;
};

struct WindowSizePlan {
  // The console's own size: only in a classic window the user sees, no
  // larger than the largest it can show, never smaller than it is.
  std::optional<ConsoleResize> resize;
  // The xterm request through the console, for a terminal that shows it
  // and honours it; never into a pseudoconsole, which takes it itself.
  bool escapeRequest = false;
};

WindowSizePlan windowSizePlan(const ConsoleFacts& facts, CellSize wanted);

}  // namespace term
