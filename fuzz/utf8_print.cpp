// UTF-8 decoding and the colour-tag printer over any bytes: decoding loses
// nothing valid, tags only ever hide their own text, and printing stays
// inside the width it was given.
#include <fuzzer/FuzzedDataProvider.h>

#include "shared/text.h"
#include "support.h"
#include "term/print.h"
#include "term/screen.h"
#include "term/utf8.h"

namespace {

bool isScalar(char32_t c) {
  return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// Strict UTF-8 (RFC 3629), written out apart from the decoder it checks.
bool isValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    size_t n;
    char32_t min;
    char32_t cp;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1, min = 0x80, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2, min = 0x800, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3, min = 0x10000, cp = b & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const unsigned char c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || !isScalar(cp)) return false;
    i += n + 1;
  }
  return true;
}

std::string encode(const std::u32string& cps) {
  std::string out;
  for (char32_t c : cps) term::appendUtf8(out, c);
  return out;
}

void checkDecoding(std::string_view text) {
  const std::u32string cps = term::decodeUtf8(text);
  fuzz::require(cps.size() <= text.size(), "more characters than bytes", text);
  if (isValidUtf8(text)) {
    fuzz::require(encode(cps) == text, "valid UTF-8 decoded as other characters", text);
    fuzz::require(vmx::utf8Length(text) == cps.size(), "widths counted otherwise", text);
  }
  for (char32_t c : cps) {
    // Overlong forms, surrogates and values past U+10FFFF decode to U+FFFD.
    fuzz::require(isScalar(c), "a surrogate or a value past U+10FFFF decoded", text);
  }
  fuzz::require(isValidUtf8(encode(cps)), "decoded text that encodes to invalid UTF-8", text);
  // Each character comes from its own UTF-8 form, in order: an overlong
  // form decodes to U+FFFD, never to the character it spells.
  size_t at = 0;
  for (char32_t c : cps) {
    if (c == U'\uFFFD') continue;
    std::string form;
    term::appendUtf8(form, c);
    at = text.find(form, at);
    fuzz::require(at != std::string_view::npos, "a character decoded from another form", text);
    at += form.size();
  }
}

void checkTags(std::string_view text) {
  const std::u32string cps = term::decodeUtf8(text);
  const auto glyphs = term::parseTagged(text, term::colors::white);
  // The glyphs are the characters in order, less whole tags.
  size_t j = 0;
  for (const auto& g : glyphs) {
    while (j < cps.size() && cps[j] != g.ch) ++j;
    fuzz::require(j < cps.size(), "a glyph that is not in the text", text);
    ++j;
  }
  if (text.find('[') == std::string_view::npos) {
    fuzz::require(glyphs.size() == cps.size(), "text without a bracket lost characters", text);
    for (const auto& g : glyphs) {
      fuzz::require(g.fg == term::colors::white, "colour changed without a tag", text);
    }
  }
  fuzz::require(term::taggedLength(text) == int(glyphs.size()), "visible length differs", text);
}

void checkPrint(std::string_view text, int x, int y, int maxWidth, term::Align align) {
  constexpr int kW = 40;
  constexpr int kH = 3;
  term::Screen screen(kW, kH);
  const auto glyphs = term::parseTagged(text, term::colors::white);
  size_t firstLine = 0;
  while (firstLine < glyphs.size() && glyphs[firstLine].ch != U'\n') ++firstLine;
  const int written = term::print(screen, text, x, y, maxWidth, align, term::colors::white);
  fuzz::require(written >= 0 && written <= std::max(0, maxWidth) && size_t(written) <= firstLine,
                "more cells written than allowed", text);
  for (int row = 0; row < kH; ++row) {
    for (int col = 0; col < kW; ++col) {
      if (row == y && col >= x && col < x + maxWidth) continue;
      fuzz::require(screen.at(col, row) == term::Cell{}, "a cell outside the field written", text);
    }
  }
}

void checkWrap(std::string_view text, int width) {
  const auto glyphs = term::parseTagged(text, term::colors::white);
  const auto lines = term::wordWrap(glyphs, width);
  std::u32string in, out;
  for (const auto& g : glyphs) {
    if (g.ch != U' ' && g.ch != U'\n') in += g.ch;
  }
  for (const auto& line : lines) {
    fuzz::require(line.size() <= size_t(std::max(1, width)), "a wrapped line too wide", text);
    for (const auto& g : line) {
      fuzz::require(g.ch != U'\n', "a line break inside a wrapped line", text);
      if (g.ch != U' ') out += g.ch;
    }
  }
  fuzz::require(in == out, "wrapping lost or added characters", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int x = in.ConsumeIntegralInRange(-5, 45);
  const int y = in.ConsumeIntegralInRange(-1, 3);
  const int maxWidth = in.ConsumeIntegralInRange(-2, 50);
  const auto align =
      in.PickValueInArray({term::Align::left, term::Align::center, term::Align::right});
  const int wrapWidth = in.ConsumeIntegralInRange(0, 30);
  const std::string text = in.ConsumeRemainingBytesAsString();

  checkDecoding(text);
  checkTags(text);
  checkPrint(text, x, y, maxWidth, align);
  checkWrap(text, wrapWidth);
  return 0;
}
