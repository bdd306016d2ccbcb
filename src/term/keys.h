// Input events as the widgets see them.
#pragma once

namespace term {

enum class Key { rune, enter, tab, backtab, up, down, left, right, escape, ctrlC, other };

struct KeyEvent {
  Key key = Key::other;
  char32_t rune = 0;  // for Key::rune
};

// A control character's key (below U+0020, or DEL) where the character alone
// says which: Ctrl+C, and Enter sent as CR or LF. Tab is not among them: the
// console names the Tab key by its virtual key and a bare tab from it is
// Ctrl+I, so only the terminal's bytes read it as Tab.
constexpr Key controlKey(char32_t c) {
  switch (c) {
    case 3:
      return Key::ctrlC;
    case '\r':
    case '\n':
      return Key::enter;
    default:
      return Key::other;
  }
}

}  // namespace term
