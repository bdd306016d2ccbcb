// The line a shell request carries. Only characters that no shell gives a
// meaning to may pass, so the device runs exactly the program and arguments
// asked for: package names, property names, numbers and options all fit.
#include "adb/client.h"

namespace adb {

namespace {

bool isSafeChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '.':
    case '_':
    case '-':
    case ':':
    case '/':
    case '=':
    case '+':
    case ',':
    case '@':
    case '%':
      return true;
    default:
      return false;
  }
}

bool isBlank(std::string_view s) {
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
  }
  return true;
}

// Returns the first unsafe character's position, or npos.
size_t firstUnsafe(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (!isSafeChar(s[i])) return i;
  }
  return std::string_view::npos;
}

}  // namespace

Result<std::string> shellCommandLine(std::string_view program,
                                     const std::vector<std::string>& args) {
  using R = Result<std::string>;
  if (isBlank(program)) return R::failure("empty program name");
  if (firstUnsafe(program) != std::string_view::npos) {
    return R::failure("program name '" + std::string(program) + "' holds an unsafe character");
  }
  std::string line(program);
  for (const auto& a : args) {
    if (a.find('"') != std::string::npos) {
      return R::failure("argument '" + a + "' holds a double quote");
    }
    // A blank, a tab or any shell character would change what runs on the
    // device; quoting is no protection against the others, so refuse them all.
    if (firstUnsafe(a) != std::string_view::npos) {
      return R::failure("argument '" + a + "' holds an unsafe character");
    }
    line += ' ';
    line += a;
  }
  return R::success(std::move(line));
}

}  // namespace adb
