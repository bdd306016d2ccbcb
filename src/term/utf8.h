// UTF-8 to code points and back. Widths on screen are counted in code points.
#pragma once

#include <string>
#include <string_view>

namespace term {

// Malformed bytes become U+FFFD, one per byte.
std::u32string decodeUtf8(std::string_view s);
void appendUtf8(std::string& out, char32_t cp);

}  // namespace term
