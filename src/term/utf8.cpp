#include "term/utf8.h"

namespace term {

Utf8Char decodeUtf8Char(std::string_view s) {
  if (s.empty()) return {};
  const auto lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return {Utf8Status::complete, lead, 1};
  // C0 and C1 lead only overlong forms, F5 and above only values past
  // U+10FFFF: no byte after them can make a character.
  size_t n;
  char32_t cp;
  char32_t shortest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, cp = lead & 0x1F, shortest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, cp = lead & 0x0F, shortest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, cp = lead & 0x07, shortest = 0x10000;
  } else {
    return {Utf8Status::malformed};
  }
  for (size_t i = 1; i < n; ++i) {
    if (i >= s.size()) return {Utf8Status::incomplete};
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return {Utf8Status::malformed};
    cp = (cp << 6) | (c & 0x3F);
  }
  // A shorter form exists (overlong), a UTF-16 surrogate, or past Unicode:
  // none of these is a character, and letting them through would let
  // e.g. an overlong '[' slip past a filter that looks for '['.
  if (cp < shortest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return {Utf8Status::malformed};
  }
  return {Utf8Status::complete, cp, n};
}

std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const Utf8Char c = decodeUtf8Char(s.substr(i));
    if (c.status == Utf8Status::complete) {
      out.push_back(c.cp);
      i += c.length;
    } else {
      // A cut character at the end is as malformed as any other.
      out.push_back(U'\uFFFD');
      ++i;
    }
  }
  return out;
}

void appendUtf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = U'\uFFFD';
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace term
