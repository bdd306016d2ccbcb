#include "term/posix/ansi_backend.h"
#include "term/terminal.h"

namespace term {

std::unique_ptr<Backend> makeTerminalBackend() {
  return std::make_unique<AnsiBackend>();
}

}  // namespace term
