// Keys from the bytes a terminal sends: UTF-8 text, control characters and
// the escape sequences of cursor keys in both cursor-key modes. Pure, so each
// terminal's forms can be checked in a table.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "term/keys.h"

namespace term {

struct KeyBytes {
  std::vector<KeyEvent> keys;
  size_t used = 0;  // bytes turned into keys; the rest starts a key not complete yet
};

// `final`: no more bytes will follow the ones given soon enough to belong to
// them (the escape delay has passed), so a lone escape is the Escape key and
// a cut sequence or character is read as what is there.
KeyBytes decodeKeyBytes(std::string_view bytes, bool final);

}  // namespace term
