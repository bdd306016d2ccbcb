// UTF-8 to code points and back. Widths on screen are counted in code points.
#pragma once

#include <string>
#include <string_view>

namespace term {

// Malformed bytes become U+FFFD, one per byte. Overlong forms, surrogates
// and values past U+10FFFF count as malformed.
std::u32string decodeUtf8(std::string_view s);
// A surrogate or a value past U+10FFFF is written as U+FFFD.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace term
