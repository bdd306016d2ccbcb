#include "term/color.h"

#include <array>
#include <cctype>
#include <climits>
#include <string>

namespace term {
namespace {

constexpr std::array<uint32_t, 16> kBasic = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

struct Named {
  const char* name;
  Color color;
};

constexpr Named kNames[] = {
    {"black", colors::black},
    {"maroon", colors::maroon},
    {"green", colors::green},
    {"olive", colors::olive},
    {"navy", colors::navy},
    {"purple", colors::purple},
    {"teal", colors::teal},
    {"silver", colors::silver},
    {"gray", colors::gray},
    {"grey", colors::gray},
    {"red", colors::red},
    {"lime", colors::lime},
    {"yellow", colors::yellow},
    {"blue", colors::blue},
    {"fuchsia", colors::fuchsia},
    {"aqua", colors::aqua},
    {"white", colors::white},
    {"orange", colors::orange},
    {"lightcyan", colors::lightCyan},
    {"darkgray", colors::darkGray},
    {"darkgrey", colors::darkGray},
    {"yellowgreen", colors::yellowGreen},
    {"cyan", Color::rgb(0x00FFFF)},
    {"magenta", Color::rgb(0xFF00FF)},
    {"brown", Color::rgb(0xA52A2A)},
    {"pink", Color::rgb(0xFFC0CB)},
    {"gold", Color::rgb(0xFFD700)},
    {"lightgray", Color::rgb(0xD3D3D3)},
    {"lightgreen", Color::rgb(0x90EE90)},
    {"darkgreen", Color::rgb(0x006400)},
    {"darkred", Color::rgb(0x8B0000)},
    {"darkblue", Color::rgb(0x00008B)},
    {"lightblue", Color::rgb(0xADD8E6)},
    {"violet", Color::rgb(0xEE82EE)},
};

uint32_t channel(uint32_t rgb, int shift) {
  return (rgb >> shift) & 0xFF;
}

long distance(uint32_t a, uint32_t b) {
  long d = 0;
  for (int shift : {16, 8, 0}) {
    long c = long(channel(a, shift)) - long(channel(b, shift));
    d += c * c;
  }
  return d;
}

// The xterm 256-colour palette: 16 basic colours, a 6x6x6 cube, 24 grays.
uint32_t xtermColor(int index) {
  if (index < 16) return kBasic[size_t(index)];
  if (index < 232) {
    static constexpr int steps[] = {0, 95, 135, 175, 215, 255};
    int i = index - 16;
    return uint32_t(steps[i / 36] << 16 | steps[(i / 6) % 6] << 8 | steps[i % 6]);
  }
  int level = 8 + (index - 232) * 10;
  return uint32_t(level << 16 | level << 8 | level);
}

}  // namespace

std::optional<uint32_t> Color::toRgb() const {
  switch (kind_) {
    case Kind::terminalDefault:
      return std::nullopt;
    case Kind::palette:
      return xtermColor(int(value_ & 0xFF));
    case Kind::rgb:
      return value_;
  }
  return std::nullopt;
}

std::optional<Color> colorByName(std::string_view name) {
  if (name.size() == 7 && name[0] == '#') {
    uint32_t v = 0;
    for (char ch : name.substr(1)) {
      if (!std::isxdigit(static_cast<unsigned char>(ch))) return std::nullopt;
      v = v * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(ch))
                                ? ch - '0'
                                : std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10);
    }
    return Color::rgb(v);
  }
  std::string lower;
  for (char ch : name) lower += char(std::tolower(static_cast<unsigned char>(ch)));
  for (const auto& n : kNames) {
    if (lower == n.name) return n.color;
  }
  return std::nullopt;
}

int nearestTerminalColor(Color c, int available) {
  if (c.kind() == Color::Kind::terminalDefault) return -1;
  if (c.kind() == Color::Kind::palette && int(c.value()) < available) return int(c.value());
  uint32_t want = *c.toRgb();
  // Exact basic colours are kept as they are; everything else is matched
  // against the whole palette the terminal has.
  int limit = available >= 256 ? 256 : (available >= 16 ? 16 : 8);
  int best = 0;
  long bestDistance = LONG_MAX;
  for (int i = 0; i < limit; ++i) {
    long d = distance(want, xtermColor(i));
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace term
