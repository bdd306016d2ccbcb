#include "term/print.h"

#include <optional>

#include "term/utf8.h"

namespace term {
namespace {

// The colour a tag body sets, given the current and base colours; nothing
// when the body is not a tag. Only the foreground part before ':' counts.
std::optional<Color> tagColor(std::u32string_view body, Color base) {
  if (body.empty() || body.size() > 20) return std::nullopt;
  std::string ascii;
  for (char32_t c : body) {
    if (c > 0x7F) return std::nullopt;
    ascii += char(c);
  }
  std::string fg = ascii.substr(0, ascii.find(':'));
  if (fg == "-") return base;
  return colorByName(fg);
}

}  // namespace

std::vector<Glyph> parseTagged(std::string_view text, Color base) {
  std::u32string cps = decodeUtf8(text);
  std::vector<Glyph> out;
  out.reserve(cps.size());
  Color current = base;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] == U'[') {
      size_t close = cps.find(U']', i + 1);
      if (close != std::u32string::npos) {
        auto color = tagColor(std::u32string_view(cps).substr(i + 1, close - i - 1), base);
        if (color) {
          current = *color;
          i = close;
          continue;
        }
      }
    }
    out.push_back({cps[i], current});
  }
  return out;
}

bool isColorTag(std::string_view body) {
  return tagColor(decodeUtf8(body), colors::white).has_value();
}

int taggedLength(std::string_view text) {
  return int(parseTagged(text, colors::white).size());
}

int printGlyphs(Screen& screen, const std::vector<Glyph>& glyphs, int x, int y, int maxWidth,
                Align align) {
  if (maxWidth <= 0) return 0;
  size_t n = 0;
  while (n < glyphs.size() && glyphs[n].ch != U'\n') ++n;
  size_t first = 0;
  size_t count = n;
  if (int(n) > maxWidth) {
    count = size_t(maxWidth);
    if (align == Align::right) first = n - count;
    if (align == Align::center) first = (n - count) / 2;
  }
  int start = x;
  if (align == Align::right) start = x + maxWidth - int(count);
  if (align == Align::center) start = x + (maxWidth - int(count)) / 2;
  for (size_t i = 0; i < count; ++i) {
    const Glyph& g = glyphs[first + i];
    screen.setChar(start + int(i), y, g.ch, g.fg);
  }
  return int(count);
}

int print(Screen& screen, std::string_view text, int x, int y, int maxWidth, Align align,
          Color base) {
  return printGlyphs(screen, parseTagged(text, base), x, y, maxWidth, align);
}

std::vector<std::vector<Glyph>> wordWrap(const std::vector<Glyph>& glyphs, int width) {
  std::vector<std::vector<Glyph>> lines;
  if (width < 1) width = 1;
  std::vector<Glyph> paragraph;
  auto flushParagraph = [&] {
    std::vector<Glyph> line;
    size_t i = 0;
    bool any = false;
    while (i < paragraph.size()) {
      // Next word with the spaces in front of it.
      size_t spaceStart = i;
      while (i < paragraph.size() && paragraph[i].ch == U' ') ++i;
      size_t wordStart = i;
      while (i < paragraph.size() && paragraph[i].ch != U' ') ++i;
      size_t spaces = wordStart - spaceStart;
      size_t word = i - wordStart;
      if (line.size() + spaces + word <= size_t(width)) {
        line.insert(line.end(), paragraph.begin() + long(spaceStart), paragraph.begin() + long(i));
        continue;
      }
      if (!line.empty()) {
        lines.push_back(line);
        any = true;
        line.clear();
      }
      // A word wider than the line is cut into pieces.
      size_t pos = wordStart;
      while (i - pos > size_t(width)) {
        lines.emplace_back(paragraph.begin() + long(pos), paragraph.begin() + long(pos) + width);
        any = true;
        pos += size_t(width);
      }
      line.assign(paragraph.begin() + long(pos), paragraph.begin() + long(i));
    }
    if (!line.empty() || !any) lines.push_back(line);
    paragraph.clear();
  };
  for (const Glyph& g : glyphs) {
    if (g.ch == U'\n') {
      flushParagraph();
    } else {
      paragraph.push_back(g);
    }
  }
  flushParagraph();
  return lines;
}

}  // namespace term
