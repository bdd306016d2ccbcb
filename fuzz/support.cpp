#include "support.h"

#include <cstdio>
#include <cstdlib>

#include "term/color.h"
#include "term/print.h"
#include "term/utf8.h"

namespace fuzz {
namespace {

std::string escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text.substr(0, 400)) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

// Characters that mean nothing to a POSIX or mksh shell in any position of
// a word. Written out here rather than taken from the builder, so the
// builder is checked against this list and not against itself.
bool meansNothingToShell(char c) {
  static constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-:/=+,@%";
  return kPlain.find(c) != std::string_view::npos;
}

bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

}  // namespace

void require(bool ok, std::string_view what, std::string_view text) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %.*s\n  text: \"%s\"\n", int(what.size()), what.data(),
               escaped(text).c_str());
  std::abort();
}

void requireSafeShellLine(std::string_view line, std::string_view program,
                          const std::vector<std::string>& args) {
  for (char c : line)
    require(c == ' ' || meansNothingToShell(c), "unsafe byte in a shell line", line);
  // Split at every blank: the words must be the program and the arguments.
  std::vector<std::string_view> words;
  size_t begin = 0;
  for (;;) {
    const size_t blank = line.find(' ', begin);
    words.push_back(line.substr(begin, blank == std::string_view::npos ? blank : blank - begin));
    if (blank == std::string_view::npos) break;
    begin = blank + 1;
  }
  require(words.size() == args.size() + 1, "a shell line has another number of words", line);
  require(words[0] == program && !program.empty(), "a shell line runs another program", line);
  for (size_t i = 0; i < args.size(); ++i) {
    require(words[i + 1] == args[i], "a shell line carries another argument", line);
  }
}

void requireDisplayable(std::string_view text, size_t cap) {
  const std::u32string cps = term::decodeUtf8(text);
  require(cps.size() <= cap, "displayed text longer than its cap", text);
  for (char32_t c : cps) {
    require(!isControl(c), "control character in displayed text", text);
    require(c != U'\uFFFD', "undecodable byte in displayed text", text);
  }
  // Every character must come out of the printer as itself: a tag would hide
  // text and colour what follows.
  const auto glyphs = term::parseTagged(text, term::colors::white);
  require(glyphs.size() == cps.size(), "displayed text holds a colour tag", text);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    require(glyphs[i].ch == cps[i] && glyphs[i].fg == term::colors::white,
            "displayed text changes colour", text);
  }
}

}  // namespace fuzz
