// The POSIX terminal's bytes to keys, in both cursor-key modes, with cut
// sequences and characters that the next read completes.
#include "term/key_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace term {
namespace {

KeyEvent rune(char32_t c) {
  return {Key::rune, c};
}

struct Case {
  const char* name;
  std::string bytes;
  bool final;
  std::vector<KeyEvent> keys;
  size_t used;
};

TEST(KeyBytes, Table) {
  const std::vector<Case> cases = {
      {"text", "ok", false, {rune('o'), rune('k')}, 2},
      {"Cyrillic", "Да", false, {rune(U'Д'), rune(U'а')}, 4},
      {"four-byte character", "\xF0\x9F\x98\x80", false, {rune(0x1F600)}, 4},
      {"Enter as CR and LF", "\r\n", false, {{Key::enter}, {Key::enter}}, 2},
      {"Tab", "\t", false, {{Key::tab}}, 1},
      {"Ctrl+C", "\x03", false, {{Key::ctrlC}}, 1},
      {"other controls", "\x01\x7f", false, {{Key::other}, {Key::other}}, 2},
      {"arrows, normal mode",
       "\x1b[A\x1b[B\x1b[C\x1b[D",
       false,
       {{Key::up}, {Key::down}, {Key::right}, {Key::left}},
       12},
      {"arrows, application mode",
       "\x1bOA\x1bOB\x1bOC\x1bOD",
       false,
       {{Key::up}, {Key::down}, {Key::right}, {Key::left}},
       12},
      {"Shift+Tab", "\x1b[Z", false, {{Key::backtab}}, 3},
      {"keypad Enter", "\x1bOM", false, {{Key::enter}}, 3},
      {"modified arrow is no arrow", "\x1b[1;5A", false, {{Key::other}}, 6},
      {"function keys", "\x1bOP\x1b[15~", false, {{Key::other}, {Key::other}}, 8},
      {"keys in one read", "a\x1b[Ab", false, {rune('a'), {Key::up}, rune('b')}, 5},
      // Cut by the read: kept for the next one while the escape delay runs.
      {"lone escape, more may come", "\x1b", false, {}, 0},
      {"cut sequence", "x\x1b[1;", false, {rune('x')}, 1},
      {"cut SS3", "\x1bO", false, {}, 0},
      {"cut character", "a\xD0", false, {rune('a')}, 1},
      // The delay has passed: what is there is all there is.
      {"lone escape", "\x1b", true, {{Key::escape}}, 1},
      {"escape then bracket", "\x1b[", true, {{Key::escape}, rune('[')}, 2},
      {"escape then letter (Alt)", "\x1bx", false, {{Key::escape}, rune('x')}, 2},
      {"two escapes", "\x1b\x1b", true, {{Key::escape}, {Key::escape}}, 2},
      {"cut character at the end", "\xD0", true, {{Key::other}}, 1},
      {"malformed UTF-8",
       "\xD0"
       "A\xFF\xC0\x80",
       false,
       {{Key::other}, rune('A'), {Key::other}, {Key::other}, {Key::other}},
       5},
      {"encoded surrogate", "\xED\xA0\x80", false, {{Key::other}, {Key::other}, {Key::other}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyBytes got = decodeKeyBytes(c.bytes, c.final);
    ASSERT_EQ(got.keys.size(), c.keys.size());
    for (size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(got.keys[i].key, c.keys[i].key) << "key " << i;
      EXPECT_EQ(got.keys[i].rune, c.keys[i].rune) << "key " << i;
    }
    EXPECT_EQ(got.used, c.used);
  }
}

// A sequence split over reads gives the one key once the rest arrives.
TEST(KeyBytes, SplitSequenceCompletesOnTheNextRead) {
  std::string pending = "\x1b[";
  KeyBytes first = decodeKeyBytes(pending, false);
  EXPECT_TRUE(first.keys.empty());
  pending.erase(0, first.used);
  pending += "Z";
  KeyBytes second = decodeKeyBytes(pending, false);
  ASSERT_EQ(second.keys.size(), 1u);
  EXPECT_EQ(second.keys[0].key, Key::backtab);
  EXPECT_EQ(second.used, 3u);
}

}  // namespace
}  // namespace term
