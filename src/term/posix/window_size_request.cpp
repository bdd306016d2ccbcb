#include <unistd.h>

#include <string>

#include "term/terminal.h"

namespace term {

// xterm's request to resize the text area. Written straight to the
// descriptor: nothing else may reach the terminal first.
void requestWindowSize(int columns, int rows) {
  const std::string request =
      "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
  const char* p = request.data();
  size_t left = request.size();
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= size_t(n);
  }
}

}  // namespace term
