#include "term/terminal.h"

namespace term {

// Terminal.app and iTerm2 zoom out with Command and minus.
const char* fontSizeKey() {
  return "Cmd";
}

}  // namespace term
