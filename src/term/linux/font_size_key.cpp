#include "term/terminal.h"

namespace term {

// GNOME's, KDE's and most other terminals zoom out with Ctrl and minus.
const char* fontSizeKey() {
  return "Ctrl";
}

}  // namespace term
