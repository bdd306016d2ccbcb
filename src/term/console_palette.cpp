#include "term/console_palette.h"

#include <climits>

namespace term {
namespace {

constexpr int kBlack = 0;
constexpr int kBrightWhite = 15;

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

ConsoleTable shownTable(const ConsoleTable& reported, int defaultFg, int defaultBg) {
  const double own =
      contrastRatio(reported[size_t(defaultFg & 0x0F)], reported[size_t(defaultBg & 0x0F)]);
  return own >= kReadableContrast ? reported : kConsoleScheme;
}

ConsolePalette::ConsolePalette(const ConsoleTable& table) : table_(table) {
  for (int b = 0; b < 16; ++b) {
    for (int f = 0; f < 16; ++f) {
      int shown = f;
      switch (readableChoice(table_[size_t(f)], table_[size_t(b)], table_[kBlack],
                             table_[kBrightWhite])) {
        case TextChoice::asked:
          break;
        case TextChoice::black:
          shown = kBlack;
          break;
        case TextChoice::white:
          shown = kBrightWhite;
          break;
      }
      textOn_[size_t(f * 16 + b)] = uint8_t(shown);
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
  int f = index(readableText(fg, bg), defaultFg);
  const int b = index(bg, defaultBg);
  // On the console's own background the colours are the user's choice.
  if (bg.kind() != Color::Kind::terminalDefault) f = textOn_[size_t(f * 16 + b)];
  return uint16_t(f | (b << 4));
}

}  // namespace term
