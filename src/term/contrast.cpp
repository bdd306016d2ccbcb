#include "term/contrast.h"

#include <array>
#include <cmath>
#include <utility>

namespace term {
namespace {

// sRGB channel values made linear, once: every cell of every flush asks.
const std::array<double, 256>& linearChannels() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (size_t i = 0; i < t.size(); ++i) {
      const double c = double(i) / 255.0;
      t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

double luminance(uint32_t rgb) {
  const auto& lin = linearChannels();
  return 0.2126 * lin[(rgb >> 16) & 0xFF] + 0.7152 * lin[(rgb >> 8) & 0xFF] +
         0.0722 * lin[rgb & 0xFF];
}

}  // namespace

double contrastRatio(uint32_t a, uint32_t b) {
  double la = luminance(a), lb = luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

TextChoice readableChoice(uint32_t text, uint32_t background, uint32_t black, uint32_t white) {
  if (contrastRatio(text, background) >= kReadableContrast) return TextChoice::asked;
  return contrastRatio(black, background) >= contrastRatio(white, background) ? TextChoice::black
                                                                              : TextChoice::white;
}

Color readableText(Color text, Color background) {
  const auto fg = text.toRgb();
  const auto bg = background.toRgb();
  if (!fg || !bg) return text;
  switch (readableChoice(*fg, *bg)) {
    case TextChoice::asked:
      return text;
    case TextChoice::black:
      return colors::black;
    case TextChoice::white:
      return colors::white;
  }
  return text;
}

}  // namespace term
