#include "term/console_palette.h"

#include <climits>
#include <cmath>
#include <utility>

namespace term {
namespace {

constexpr int kBlack = 0;
constexpr int kBrightWhite = 15;

double linear(uint32_t rgb, int shift) {
  const double c = double((rgb >> shift) & 0xFF) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(uint32_t rgb) {
  return 0.2126 * linear(rgb, 16) + 0.7152 * linear(rgb, 8) + 0.0722 * linear(rgb, 0);
}

long distance(uint32_t a, uint32_t b) {
  long d = 0;
  for (int shift : {16, 8, 0}) {
    const long c = long((a >> shift) & 0xFF) - long((b >> shift) & 0xFF);
    d += c * c;
  }
  return d;
}

// Terminal colour i keeps red in bit 0 and blue in bit 2; the console the
// other way round.
int fromTerminalIndex(int i) {
  return ((i & 1) ? 4 : 0) | (i & 2) | ((i & 4) ? 1 : 0) | (i & 8);
}

}  // namespace

double contrastRatio(uint32_t a, uint32_t b) {
  double la = luminance(a), lb = luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

ConsoleTable shownTable(const ConsoleTable& reported, int defaultFg, int defaultBg) {
  const double own =
      contrastRatio(reported[size_t(defaultFg & 0x0F)], reported[size_t(defaultBg & 0x0F)]);
  return own >= kReadableContrast ? reported : kConsoleScheme;
}

ConsolePalette::ConsolePalette(const ConsoleTable& table) : table_(table) {
  for (int b = 0; b < 16; ++b) {
    const uint32_t back = table_[size_t(b)];
    const int plain =
        contrastRatio(table_[kBlack], back) >= contrastRatio(table_[kBrightWhite], back)
            ? kBlack
            : kBrightWhite;
    for (int f = 0; f < 16; ++f) {
      const bool reads = contrastRatio(table_[size_t(f)], back) >= kReadableContrast;
      textOn_[size_t(f * 16 + b)] = uint8_t(reads ? f : plain);
    }
  }
}

int ConsolePalette::index(Color c, int fallback) const {
  if (c.kind() == Color::Kind::terminalDefault) return fallback & 0x0F;
  if (c.kind() == Color::Kind::palette && c.value() < 16) return fromTerminalIndex(int(c.value()));
  const uint32_t want = *c.toRgb();
  int best = 0;
  long bestDistance = LONG_MAX;
  for (int i = 0; i < 16; ++i) {
    const long d = distance(want, table_[size_t(i)]);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

uint16_t ConsolePalette::attributes(Color fg, Color bg, int defaultFg, int defaultBg) const {
  int f = index(fg, defaultFg);
  const int b = index(bg, defaultBg);
  // On the console's own background the colours are the user's choice.
  if (bg.kind() != Color::Kind::terminalDefault) f = textOn_[size_t(f * 16 + b)];
  return uint16_t(f | (b << 4));
}

}  // namespace term
