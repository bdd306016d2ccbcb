#include "term/key_records.h"

namespace term {
namespace {

// Virtual-key codes as the console reports them.
constexpr uint16_t kVkTab = 0x09;
constexpr uint16_t kVkReturn = 0x0D;
constexpr uint16_t kVkShift = 0x10;
constexpr uint16_t kVkControl = 0x11;
constexpr uint16_t kVkMenu = 0x12;
constexpr uint16_t kVkCapital = 0x14;
constexpr uint16_t kVkEscape = 0x1B;
constexpr uint16_t kVkLeft = 0x25;
constexpr uint16_t kVkUp = 0x26;
constexpr uint16_t kVkRight = 0x27;
constexpr uint16_t kVkDown = 0x28;
constexpr uint16_t kVkLeftWin = 0x5B;
constexpr uint16_t kVkRightWin = 0x5C;
constexpr uint16_t kVkNumLock = 0x90;
constexpr uint16_t kVkScroll = 0x91;
constexpr uint16_t kVkLeftShift = 0xA0;
constexpr uint16_t kVkRightMenu = 0xA5;

// Keys that only change what other keys type.
bool isModifier(uint16_t vk) {
  return vk == kVkShift || vk == kVkControl || vk == kVkMenu || vk == kVkCapital ||
         vk == kVkLeftWin || vk == kVkRightWin || vk == kVkNumLock || vk == kVkScroll ||
         (vk >= kVkLeftShift && vk <= kVkRightMenu);
}

bool namedKey(const KeyRecord& r, Key* key) {
  switch (r.virtualKey) {
    case kVkTab:
      *key = r.shift ? Key::backtab : Key::tab;
      return true;
    case kVkReturn:
      *key = Key::enter;
      return true;
    case kVkEscape:
      *key = Key::escape;
      return true;
    case kVkUp:
      *key = Key::up;
      return true;
    case kVkDown:
      *key = Key::down;
      return true;
    case kVkLeft:
      *key = Key::left;
      return true;
    case kVkRight:
      *key = Key::right;
      return true;
    default:
      return false;
  }
}

// One record's key; false when it types nothing by itself.
bool recordKey(const KeyRecord& r, char16_t* high, KeyEvent* out) {
  Key named;
  if (namedKey(r, &named)) {
    *high = 0;
    *out = {named};
    return true;
  }
  const char16_t c = r.ch;
  if (c >= 0xD800 && c <= 0xDBFF) {
    *high = c;  // the second half follows in the next record
    return false;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) {
    if (*high == 0) {
      *out = {Key::other};
      return true;
    }
    const char32_t cp = 0x10000 + ((char32_t(*high) - 0xD800) << 10) + (char32_t(c) - 0xDC00);
    *high = 0;
    *out = {Key::rune, cp};
    return true;
  }
  *high = 0;
  if (c == 0) {
    if (isModifier(r.virtualKey)) return false;
    *out = {Key::other};  // function keys and the like
  } else if (c < 0x20 || c == 0x7F) {
    *out = {controlKey(c)};
  } else {
    *out = {Key::rune, char32_t(c)};
  }
  return true;
}

}  // namespace

std::vector<KeyEvent> decodeKeyRecords(std::span<const KeyRecord> records,
                                       char16_t* highSurrogate) {
  std::vector<KeyEvent> keys;
  for (const KeyRecord& r : records) {
    if (!r.keyDown) continue;
    KeyEvent key;
    if (!recordKey(r, highSurrogate, &key)) continue;
    const int times = r.repeat > 0 ? r.repeat : 1;
    for (int i = 0; i < times; ++i) keys.push_back(key);
  }
  return keys;
}

}  // namespace term
