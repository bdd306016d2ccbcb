#include "term/print.h"

#include <gtest/gtest.h>

#include "term/utf8.h"

#include <string>

namespace term {
namespace {

struct PrintCase {
  const char* text;
  int x;
  int maxWidth;
  Align align;
  const char* row;  // the first 12 cells after printing on a blank row
  int written;
};

TEST(Print, AlignsAndCutsByCharacters) {
  const PrintCase cases[] = {
      {"Привет", 1, 10, Align::left, " Привет     ", 6},
      {"Привет", 1, 10, Align::right, "     Привет ", 6},
      {"Привет", 1, 10, Align::center, "   Привет   ", 6},
      {"Привет", 0, 4, Align::left, "Прив        ", 4},
      {"Привет", 0, 4, Align::right, "ивет        ", 4},
      {"Привет", 0, 4, Align::center, "риве        ", 4},
      {"[red]ОК", 2, 2, Align::left, "  ОК        ", 2},
      {"a[nosuch]b", 0, 12, Align::left, "a[nosuch]b  ", 10},
      {"ab", 0, 0, Align::left, "            ", 0},
      {"line1\nline2", 0, 12, Align::left, "line1       ", 5},
  };
  for (const auto& c : cases) {
    Screen s(12, 1);
    int n = print(s, c.text, c.x, 0, c.maxWidth, c.align, colors::white);
    EXPECT_EQ(s.rowText(0), c.row) << c.text;
    EXPECT_EQ(n, c.written) << c.text;
  }
}

TEST(Print, TagsColourTheTextAfterThem) {
  Screen s(60, 1);
  print(s, "[red]=НЕОБХОДИМО=", 0, 0, 60, Align::left, colors::orange);
  EXPECT_EQ(s.rowText(0, 0, 12), "=НЕОБХОДИМО=");
  for (int x = 0; x < 12; ++x) EXPECT_EQ(s.at(x, 0).fg, colors::red) << x;

  Screen t(20, 1);
  print(t, "ab[green]cd[-]e[#FFA500]f[yellow:black]g", 0, 0, 20, Align::left, colors::white);
  EXPECT_EQ(t.rowText(0, 0, 7), "abcdefg");
  const Color want[] = {colors::white, colors::white,  colors::green, colors::green,
                        colors::white, colors::orange, colors::yellow};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(t.at(x, 0).fg, want[x]) << x;
}

TEST(Print, KeepsBackgroundAndRespectsClip) {
  Screen s(10, 1);
  s.fill(Rect{0, 0, 10, 1}, Cell{U' ', colors::white, colors::blue});
  {
    ClipGuard clip(s, Rect{2, 0, 3, 1});
    print(s, "abcdefgh", 0, 0, 10, Align::left, colors::white);
  }
  EXPECT_EQ(s.rowText(0), "  cde     ");
  EXPECT_EQ(s.at(3, 0).bg, colors::blue);
}

TEST(WordWrap, BreaksAtSpacesAndLineBreaks) {
  auto lines = wordWrap(parseTagged("один два три\n\nчетыре пятьшестьсемь", colors::white), 9);
  std::vector<std::string> got;
  for (const auto& l : lines) {
    Screen s(20, 1);
    printGlyphs(s, l, 0, 0, 20, Align::left);
    std::string row = s.rowText(0);
    got.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  }
  const std::vector<std::string> want = {"один два", "три", "", "четыре", "пятьшесть", "семь"};
  EXPECT_EQ(got, want);
}

TEST(Utf8, MalformedBytesDoNotShiftTheRest) {
  Screen s(6, 1);
  print(s, "a\xff\xd0Я", 0, 0, 6, Align::left, colors::white);
  EXPECT_EQ(s.rowText(0), "a\uFFFD\uFFFDЯ  ");
}

// Sequences that are well formed byte-wise but encode no character: each of
// their bytes becomes U+FFFD, and the text after them is kept.
TEST(Utf8, NonCharactersBecomeReplacements) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u32string decoded;
  } cases[] = {
      {"overlong '['", "\xC1\x9B]", U"\uFFFD\uFFFD]"},
      {"overlong NUL", std::string("\xC0\x80", 2) + "x", U"\uFFFD\uFFFDx"},
      {"overlong three bytes",
       "\xE0\x80\xAF"
       "a",
       U"\uFFFD\uFFFD\uFFFDa"},
      {"overlong four bytes",
       "\xF0\x82\x82\xAC"
       "a",
       U"\uFFFD\uFFFD\uFFFD\uFFFDa"},
      {"surrogate",
       "\xED\xA0\x80"
       "a",
       U"\uFFFD\uFFFD\uFFFDa"},
      {"past U+10FFFF",
       "\xF4\x90\x80\x80"
       "a",
       U"\uFFFD\uFFFD\uFFFD\uFFFDa"},
      {"lead F5", "\xF5\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"shortest forms", "\x7F\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       U"\x7F\u0080\u0800\U00010000\U0010FFFF"},
      {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", U"\uD7FF\uE000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeUtf8(c.bytes), c.decoded) << c.name;
  }
  // A character that is none is never written as one either.
  std::string out;
  appendUtf8(out, 0xD800);
  appendUtf8(out, 0x110000);
  EXPECT_EQ(out, "\uFFFD\uFFFD");
}

}  // namespace
}  // namespace term
