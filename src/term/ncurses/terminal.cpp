#include "term/terminal.h"

#include "term/ncurses/ncurses_backend.h"

namespace term {

std::unique_ptr<Backend> makeTerminalBackend() {
  return std::make_unique<NcursesBackend>();
}

}  // namespace term
