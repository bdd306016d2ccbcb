// Colours as the screen stores them: the terminal's default, one of the 16
// basic palette entries, or an RGB value that is matched to the nearest
// colour the terminal has when the screen is flushed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace term {

class Color {
 public:
  enum class Kind : uint8_t { terminalDefault, palette, rgb };

  constexpr Color() = default;
  static constexpr Color palette(int index) { return Color(Kind::palette, uint32_t(index)); }
  static constexpr Color rgb(uint32_t value) { return Color(Kind::rgb, value & 0xFFFFFF); }

  constexpr Kind kind() const { return kind_; }
  constexpr uint32_t value() const { return value_; }
  // The colour as 0xRRGGBB (palette entries by their usual xterm values);
  // nothing for the terminal's default.
  std::optional<uint32_t> toRgb() const;

  friend constexpr bool operator==(Color a, Color b) = default;

 private:
  constexpr Color(Kind k, uint32_t v) : kind_(k), value_(v) {}
  Kind kind_ = Kind::terminalDefault;
  uint32_t value_ = 0;
};

namespace colors {
inline constexpr Color defaultColor{};
inline constexpr Color black = Color::palette(0);
inline constexpr Color maroon = Color::palette(1);
inline constexpr Color green = Color::palette(2);
inline constexpr Color olive = Color::palette(3);
inline constexpr Color navy = Color::palette(4);
inline constexpr Color purple = Color::palette(5);
inline constexpr Color teal = Color::palette(6);
inline constexpr Color silver = Color::palette(7);
inline constexpr Color gray = Color::palette(8);
inline constexpr Color red = Color::palette(9);
inline constexpr Color lime = Color::palette(10);
inline constexpr Color yellow = Color::palette(11);
inline constexpr Color blue = Color::palette(12);
inline constexpr Color fuchsia = Color::palette(13);
inline constexpr Color aqua = Color::palette(14);
inline constexpr Color white = Color::palette(15);
inline constexpr Color orange = Color::rgb(0xFFA500);
inline constexpr Color lightCyan = Color::rgb(0xE0FFFF);
inline constexpr Color darkGray = Color::rgb(0xA9A9A9);
inline constexpr Color yellowGreen = Color::rgb(0x9ACD32);
}  // namespace colors

// A colour by name as used in text tags ("red", "orange", "#FFA500"), case
// insensitive; nothing when the name is unknown.
std::optional<Color> colorByName(std::string_view name);

// The index of the terminal colour nearest to c for a terminal with
// `available` colours (8, 16, 256 or more); -1 for the terminal default.
int nearestTerminalColor(Color c, int available);

}  // namespace term
