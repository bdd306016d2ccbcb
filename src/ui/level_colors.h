// Colours of the severity levels, as the panes and banners show them.
#pragma once

#include <cstdint>

#include "term/color.h"

namespace vmx {

// Process pane and banners: gray has no colour of its own there (blue).
term::Color levelColor(int64_t level);
// Information pane: gray is gray.
term::Color infoLevelColor(int64_t level);

// Dark gray on black: the dots and rules between texts.
constexpr term::Color kFillerFg = term::colors::darkGray;
constexpr term::Color kFillerBg = term::colors::black;

}  // namespace vmx
