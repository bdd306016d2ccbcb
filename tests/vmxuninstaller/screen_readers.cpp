#include "screen_readers.h"

#include <cstdlib>

#include "term/utf8.h"

namespace vmx::runs {

std::string words(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t') {
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

std::optional<Dialog> dialogAround(const std::vector<std::string>& screen,
                                   const std::string& prompt) {
  std::vector<std::u32string> rows;
  for (const auto& l : screen) rows.push_back(term::decodeUtf8(l));
  const std::u32string wanted = term::decodeUtf8(prompt);
  for (size_t r = 0; r < rows.size(); ++r) {
    const size_t at = rows[r].find(wanted);
    if (at == std::u32string::npos) continue;
    const size_t left = rows[r].rfind(U'│', at);
    const size_t right = rows[r].find(U'│', at);
    if (left == std::u32string::npos || right == std::u32string::npos) return std::nullopt;
    size_t top = r, bottom = r;
    while (top > 0 && !(left < rows[top].size() && rows[top][left] == U'┌')) --top;
    while (bottom + 1 < rows.size() && !(left < rows[bottom].size() && rows[bottom][left] == U'└'))
      ++bottom;
    std::string inner;
    for (size_t k = top + 1; k < bottom; ++k) {
      if (rows[k].size() <= right) continue;
      for (size_t i = left + 1; i < right; ++i) term::appendUtf8(inner, rows[k][i]);
      inner += "\n";
    }
    return Dialog{words(inner), static_cast<int>(r)};
  }
  return std::nullopt;
}

const char* colourName(Colour c) {
  switch (c) {
    case Colour::green:
      return "green";
    case Colour::orange:
      return "orange";
    case Colour::red:
      return "red";
    default:
      return "other";
  }
}

Colour backgroundBefore(const std::string& escapedRow, const std::string& text,
                        bool consolePalette) {
  const size_t at = escapedRow.find(text);
  const std::string before = escapedRow.substr(0, at == std::string::npos ? 0 : at);
  Colour bg = Colour::other;
  for (size_t p = before.find("\x1b["); p != std::string::npos; p = before.find("\x1b[", p + 1)) {
    const size_t m = before.find('m', p);
    if (m == std::string::npos) break;
    const std::string params = ";" + before.substr(p + 2, m - p - 2) + ";";
    for (const char* code : {";42;", ";102;", ";48;5;2;", ";48;5;10;", ";48;5;34;", ";48;5;46;"})
      if (params.find(code) != std::string::npos) bg = Colour::green;
    for (const char* code : {";48;5;214;", ";48;2;255;165;0;", ";48;5;208;"})
      if (params.find(code) != std::string::npos) bg = Colour::orange;
    if (consolePalette && params.find(";43;") != std::string::npos) bg = Colour::orange;
    for (const char* code : {";41;", ";101;", ";48;5;1;", ";48;5;9;", ";48;5;196;", ";48;5;160;"})
      if (params.find(code) != std::string::npos) bg = Colour::red;
    if (params.find(";49;") != std::string::npos || params == ";0;" || params == ";;")
      bg = Colour::other;
  }
  return bg;
}

std::string textColourAt(const std::vector<std::string>& escapedLines, const std::string& text) {
  const std::string screen = joined(escapedLines);
  const size_t at = screen.find(text);
  if (at == std::string::npos) return "not found";
  const std::string before = screen.substr(0, at);
  std::string fg;
  for (size_t p = before.find("\x1b["); p != std::string::npos; p = before.find("\x1b[", p + 1)) {
    const size_t m = before.find('m', p);
    if (m == std::string::npos) break;
    std::vector<std::string> params;
    const std::string list = before.substr(p + 2, m - p - 2);
    for (size_t from = 0; from <= list.size();) {
      size_t semi = list.find(';', from);
      if (semi == std::string::npos) semi = list.size();
      params.push_back(list.substr(from, semi - from));
      from = semi + 1;
    }
    for (size_t k = 0; k < params.size(); ++k) {
      const int v = std::atoi(params[k].c_str());
      if ((v == 38 || v == 48) && k + 2 < params.size() && params[k + 1] == "5") {
        if (v == 38) fg = "38;5;" + params[k + 2];
        k += 2;
      } else if ((v == 38 || v == 48) && k + 4 < params.size() && params[k + 1] == "2") {
        if (v == 38) fg = "38;2;" + params[k + 2] + ";" + params[k + 3] + ";" + params[k + 4];
        k += 4;
      } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
        fg = params[k];
      } else if (v == 39 || v == 0) {
        fg.clear();
      }
    }
  }
  if (fg == "30" || fg == "38;5;0" || fg == "38;5;16" || fg == "38;2;0;0;0") return "black";
  if (fg == "97" || fg == "38;5;15" || fg == "38;5;231" || fg == "38;2;255;255;255") return "white";
  return "other (" + fg + ")";
}

}  // namespace vmx::runs
