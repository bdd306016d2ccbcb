// Input events as the widgets see them.
#pragma once

namespace term {

enum class Key { rune, enter, tab, backtab, up, down, left, right, escape, ctrlC, other };

struct KeyEvent {
  Key key = Key::other;
  char32_t rune = 0;  // for Key::rune
};

}  // namespace term
