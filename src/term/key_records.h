// Keys from the console's key records. The record is a small portable copy of
// what the console reports, so the decoding is pure and can be checked on
// any host.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "term/keys.h"

namespace term {

struct KeyRecord {
  bool keyDown = true;
  uint16_t repeat = 1;
  uint16_t virtualKey = 0;  // the console's virtual-key code
  char16_t ch = 0;          // UTF-16 unit typed, 0 for none
  bool shift = false;
};

// `highSurrogate` carries the first half of a character typed as two records
// from one call to the next; start it at 0.
std::vector<KeyEvent> decodeKeyRecords(std::span<const KeyRecord> records, char16_t* highSurrogate);

}  // namespace term
