#include "term/key_bytes.h"

namespace term {
namespace {

constexpr char kEsc = '\x1b';

// A control sequence's final byte and an SS3 key's letter, as the cursor and
// keypad keys send them with no modifier.
Key sequenceKey(char introducer, std::string_view params, char last) {
  if (!params.empty()) return Key::other;  // modified keys, function keys
  switch (last) {
    case 'A':
      return Key::up;
    case 'B':
      return Key::down;
    case 'C':
      return Key::right;
    case 'D':
      return Key::left;
    case 'Z':
      return introducer == '[' ? Key::backtab : Key::other;
    case 'M':
      return introducer == 'O' ? Key::enter : Key::other;  // the keypad's Enter
    default:
      return Key::other;
  }
}

Key controlKey(unsigned char c) {
  switch (c) {
    case 3:
      return Key::ctrlC;
    case '\r':
    case '\n':
      return Key::enter;
    case '\t':
      return Key::tab;
    default:
      return Key::other;
  }
}

enum class Scan { complete, incomplete, malformed };

// One UTF-8 character at the start of `s`.
Scan scanUtf8(std::string_view s, char32_t* cp, size_t* length) {
  const auto lead = static_cast<unsigned char>(s[0]);
  size_t n;
  char32_t v;
  char32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, v = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, v = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, v = lead & 0x07, min = 0x10000;
  } else {
    return Scan::malformed;
  }
  for (size_t i = 1; i < n; ++i) {
    if (i >= s.size()) return Scan::incomplete;
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return Scan::malformed;
    v = (v << 6) | (c & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return Scan::malformed;
  *cp = v;
  *length = n;
  return Scan::complete;
}

// An escape sequence at the start of `s` (s[0] is ESC).
Scan scanEscape(std::string_view s, Key* key, size_t* length) {
  if (s.size() < 2) return Scan::incomplete;
  const char introducer = s[1];
  if (introducer == 'O') {
    if (s.size() < 3) return Scan::incomplete;
    if (s[2] < 0x40 || s[2] > 0x7E) return Scan::malformed;
    *key = sequenceKey('O', {}, s[2]);
    *length = 3;
    return Scan::complete;
  }
  if (introducer != '[') return Scan::malformed;
  // Parameter bytes, then intermediate bytes, then one final byte.
  size_t i = 2;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
  while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
  if (i >= s.size()) return Scan::incomplete;
  if (s[i] < 0x40 || s[i] > 0x7E) return Scan::malformed;
  *key = sequenceKey('[', s.substr(2, i - 2), s[i]);
  *length = i + 1;
  return Scan::complete;
}

}  // namespace

KeyBytes decodeKeyBytes(std::string_view bytes, bool final) {
  KeyBytes out;
  size_t i = 0;
  while (i < bytes.size()) {
    const std::string_view rest = bytes.substr(i);
    const auto c = static_cast<unsigned char>(rest[0]);
    if (c == kEsc) {
      Key key = Key::other;
      size_t length = 0;
      const Scan scan = scanEscape(rest, &key, &length);
      if (scan == Scan::incomplete && !final) break;
      if (scan == Scan::complete) {
        out.keys.push_back({key});
        i += length;
      } else {
        // A lone escape, or one followed by something no key sends: the
        // Escape key, and what follows is read on its own.
        out.keys.push_back({Key::escape});
        i += 1;
      }
    } else if (c < 0x20 || c == 0x7F) {
      out.keys.push_back({controlKey(c)});
      i += 1;
    } else if (c < 0x80) {
      out.keys.push_back({Key::rune, char32_t(c)});
      i += 1;
    } else {
      char32_t cp = 0;
      size_t length = 0;
      const Scan scan = scanUtf8(rest, &cp, &length);
      if (scan == Scan::incomplete && !final) break;
      if (scan == Scan::complete) {
        out.keys.push_back({Key::rune, cp});
        i += length;
      } else {
        out.keys.push_back({Key::other});
        i += 1;
      }
    }
  }
  out.used = i;
  return out;
}

}  // namespace term
