// Small text helpers used across the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vmx {

// Number of Unicode code points in UTF-8 text (widths on screen are counted so).
size_t utf8Length(std::string_view s);

// Leading and trailing white space removed.
std::string trim(std::string_view s);

// Fields separated by runs of white space.
std::vector<std::string> splitFields(std::string_view s);

bool startsWith(std::string_view s, std::string_view prefix);

}  // namespace vmx
