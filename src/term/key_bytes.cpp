#include "term/key_bytes.h"

#include "term/utf8.h"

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

enum class Scan { complete, incomplete, malformed };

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
      // Tab and Ctrl+I send the same byte; Tab is the one meant.
      out.keys.push_back({c == '\t' ? Key::tab : controlKey(c)});
      i += 1;
    } else if (c < 0x80) {
      out.keys.push_back({Key::rune, char32_t(c)});
      i += 1;
    } else {
      const Utf8Char ch = decodeUtf8Char(rest);
      if (ch.status == Utf8Status::incomplete && !final) break;
      if (ch.status == Utf8Status::complete) {
        out.keys.push_back({Key::rune, ch.cp});
        i += ch.length;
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
