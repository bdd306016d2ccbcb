// The Windows console's key records to keys. The records are the portable
// copy the console back end fills, so this runs on every host.
#include "term/key_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace term {
namespace {

KeyRecord typed(uint16_t vk, char16_t ch, bool shift = false) {
  KeyRecord r;
  r.virtualKey = vk;
  r.ch = ch;
  r.shift = shift;
  return r;
}

KeyRecord released(KeyRecord r) {
  r.keyDown = false;
  return r;
}

KeyEvent rune(char32_t c) {
  return {Key::rune, c};
}

struct Case {
  const char* name;
  std::vector<KeyRecord> records;
  std::vector<KeyEvent> keys;
};

TEST(KeyRecords, Table) {
  KeyRecord repeated = typed(0x41, u'a');
  repeated.repeat = 3;
  const std::vector<Case> cases = {
      {"letters", {typed(0x4F, u'o'), typed(0x4B, u'k')}, {rune('o'), rune('k')}},
      {"Cyrillic", {typed(0x4C, u'Д')}, {rune(U'Д')}},
      {"Enter", {typed(0x0D, u'\r')}, {{Key::enter}}},
      {"Tab and Shift+Tab",
       {typed(0x09, u'\t'), typed(0x09, u'\t', true)},
       {{Key::tab}, {Key::backtab}}},
      {"Escape", {typed(0x1B, 0x1B)}, {{Key::escape}}},
      {"arrows",
       {typed(0x26, 0), typed(0x28, 0), typed(0x25, 0), typed(0x27, 0)},
       {{Key::up}, {Key::down}, {Key::left}, {Key::right}}},
      {"Ctrl+C as a record", {typed(0x11, 0), typed(0x43, 3)}, {{Key::ctrlC}}},
      {"releases type nothing", {released(typed(0x41, u'a')), released(typed(0x0D, u'\r'))}, {}},
      {"modifiers alone type nothing", {typed(0x10, 0), typed(0xA1, 0), typed(0x14, 0)}, {}},
      {"function key", {typed(0x70, 0)}, {{Key::other}}},
      {"other controls", {typed(0x08, 0x08)}, {{Key::other}}},
      {"held key repeats", {repeated}, {rune('a'), rune('a'), rune('a')}},
      {"surrogate pair", {typed(0, 0xD83D), typed(0, 0xDE00)}, {rune(0x1F600)}},
      {"lone low surrogate", {typed(0, 0xDE00)}, {{Key::other}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char16_t high = 0;
    std::vector<KeyEvent> got = decodeKeyRecords(c.records, &high);
    ASSERT_EQ(got.size(), c.keys.size());
    for (size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(got[i].key, c.keys[i].key) << "key " << i;
      EXPECT_EQ(got[i].rune, c.keys[i].rune) << "key " << i;
    }
    EXPECT_EQ(high, 0);
  }
}

// A character outside the basic plane read in two calls is one key.
TEST(KeyRecords, SurrogatePairAcrossReads) {
  char16_t high = 0;
  const KeyRecord first[] = {typed(0, 0xD83D)};
  EXPECT_TRUE(decodeKeyRecords(first, &high).empty());
  const KeyRecord second[] = {typed(0, 0xDE00)};
  std::vector<KeyEvent> got = decodeKeyRecords(second, &high);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].rune, char32_t(0x1F600));
}

}  // namespace
}  // namespace term
