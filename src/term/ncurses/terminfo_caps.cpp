#include "term/ncurses/terminfo_caps.h"

#include <curses.h>
#include <term.h>

namespace terminfo_caps {

std::string stringCapability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

}  // namespace terminfo_caps
