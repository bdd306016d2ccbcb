#include "os/windows/command_line.h"

namespace os::win {
namespace {

// Backslashes are literal except in front of a quote, where each pair
// stands for one and an odd one escapes the quote.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  // Doubled so that the closing quote stays a quote.
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::wstring buildCommandLine(const std::wstring& program, const std::vector<std::wstring>& args) {
  // The program name is split by other rules: a quote only opens or closes,
  // so it is quoted whole and never escaped.
  std::wstring line = L"\"" + program + L"\"";
  for (const auto& a : args) {
    line += L' ';
    appendQuoted(line, a);
  }
  return line;
}

}  // namespace os::win
