#include "ui/car_text.h"

#include "term/utf8.h"

namespace vmx {
namespace {

// Characters that only steer the direction or joining of the text around
// them: invisible, and able to reorder what is drawn after them.
bool isInvisibleFormat(char32_t c) {
  return c == 0x061C || c == 0x00AD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

// One cell wide and drawn as itself: the blocks a VIN, a package name or a
// Russian or English text can be written in.
bool isShownAsIs(char32_t c) {
  if (c == U'[' || c == U']') return false;  // would open or close a colour tag
  if (c >= 0x20 && c < 0x7F) return true;
  if (c >= 0xA0 && c <= 0x24F) return true;  // Latin-1 letters, Latin Extended
  // Cyrillic combining marks take no cell; the gaps in the Greek block have
  // no agreed width.
  if (c >= 0x483 && c <= 0x489) return false;
  if (c == 0x378 || c == 0x379 || (c >= 0x380 && c <= 0x383) || c == 0x38B || c == 0x38D ||
      c == 0x3A2) {
    return false;
  }
  if (c >= 0x370 && c <= 0x52F) return true;    // Greek, Cyrillic
  if (c >= 0x2010 && c <= 0x2027) return true;  // dashes, quotes, bullets
  // Undecodable bytes (read as U+FFFD) show as '?' like any other
  // character the program does not draw as itself.
  return c >= 0x2030 && c <= 0x205E;
}

}  // namespace

std::string displayableCarText(std::string_view text, size_t limit) {
  std::string out;
  size_t shown = 0;
  for (char32_t c : term::decodeUtf8(text)) {
    if (shown == limit) break;
    if (isInvisibleFormat(c)) continue;
    term::appendUtf8(out, isShownAsIs(c) ? c : U'?');
    ++shown;
  }
  return out;
}

}  // namespace vmx
