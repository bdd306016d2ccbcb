// UTF-8 to code points and back. Widths on screen are counted in code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace term {

enum class Utf8Status {
  complete,    // `cp` is the character, `length` its bytes
  incomplete,  // the bytes end inside the character their first byte begins
  malformed,   // the first byte begins no character
};

struct Utf8Char {
  Utf8Status status = Utf8Status::incomplete;
  char32_t cp = 0;
  size_t length = 0;
};

// The character at the start of `s`. Overlong forms, surrogates and values
// past U+10FFFF are malformed; a cut character is incomplete, so bytes read
// in pieces can wait for the rest. Empty `s` is incomplete.
Utf8Char decodeUtf8Char(std::string_view s);

// Malformed bytes become U+FFFD, one per byte. Overlong forms, surrogates
// and values past U+10FFFF count as malformed.
std::u32string decodeUtf8(std::string_view s);
// A surrogate or a value past U+10FFFF is written as U+FFFD.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace term
