// Text that comes from the car, made fit to draw. The screen's printer obeys
// colour tags and line breaks, and a terminal obeys control characters and
// bidirectional overrides: none of these may reach it from the car, or a car
// could colour, move or forge what the program says.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vmx {

inline constexpr size_t kCarTextLimit = 80;

// Valid UTF-8 of at most `limit` characters, each one cell wide. Malformed
// UTF-8 reads as U+FFFD; bidirectional marks, embeddings, overrides and
// isolates and zero-width characters are dropped; colour-tag brackets,
// control characters, line breaks and every character outside the
// one-cell-wide Latin, Greek, Cyrillic and punctuation blocks become '?'.
std::string displayableCarText(std::string_view text, size_t limit = kCarTextLimit);

}  // namespace vmx
