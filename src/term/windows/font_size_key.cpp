#include "term/terminal.h"

namespace term {

// Windows Terminal zooms out with Ctrl and minus (the classic console window,
// which the program grows itself, with Ctrl and the mouse wheel).
const char* fontSizeKey() {
  return "Ctrl";
}

}  // namespace term
