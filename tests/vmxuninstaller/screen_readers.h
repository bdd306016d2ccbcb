// Readers of the program's screen as tmux captures it: the words of the
// closing dialog and the colours in force where a text shows (tmux writes
// the program's colours as SGR parameters).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vmx::runs {

// Runs of white space as one blank, none at the ends: a dialog wraps its text
// to its width, so the words are compared, not the line breaks.
std::string words(const std::string& text);

// Lines as one text, each with its line end.
std::string joined(const std::vector<std::string>& lines);

struct Dialog {
  std::string text;  // the interior, as words
  int row = -1;      // the row of the prompt
};

// The framed dialog around `prompt`: the interior between its side lines,
// from its top corner row to its bottom corner row.
std::optional<Dialog> dialogAround(const std::vector<std::string>& screen,
                                   const std::string& prompt);

enum class Colour { green, orange, red, other };
const char* colourName(Colour c);

// The last background set before `text` on a row captured with escapes.
// A Windows console cell holds one of 16 colours: with `consolePalette`,
// orange is the console's dark yellow, the nearest its default scheme has.
Colour backgroundBefore(const std::string& escapedRow, const std::string& text,
                        bool consolePalette);

// The text colour in force where `text` first shows on a screen captured
// with escapes: "black", "white", "other (<parameters>)" or "not found".
// tmux writes a colour where it changes, also across rows, so the
// parameters are read from the top and in order, and a palette index is
// never taken for a colour code.
std::string textColourAt(const std::vector<std::string>& escapedLines, const std::string& text);

}  // namespace vmx::runs
