#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "term/ncurses/ncurses_backend.h"

#include <curses.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "term/contrast.h"
#include "term/ncurses/terminfo_caps.h"

namespace term {
namespace {

// The screen is always written as UTF-8, whatever the environment says.
bool useUtf8Locale() {
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
      return true;
    }
  }
  return false;
}

std::string capability(const char* name) {
  return terminfo_caps::stringCapability(name);
}

// Characters that would move the cursor or start an escape sequence are
// never sent to the terminal as they are.
wchar_t printable(char32_t ch) {
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return L'\uFFFD';
  return wchar_t(ch);
}

}  // namespace

NcursesBackend::~NcursesBackend() {
  finish();
}

bool NcursesBackend::start(std::string* error) {
  if (!session_.usable(error)) return false;
  if (!useUtf8Locale()) {
    *error = "no UTF-8 locale is available";
    return false;
  }
  session_.takeOver();
  SCREEN* s = newterm(nullptr, stdout, stdin);
  if (s == nullptr) {
    session_.giveBack();
    *error = "cannot open the terminal (is TERM set to a known terminal?)";
    return false;
  }
  screen_ = s;
  set_term(s);
  started_ = true;
  if (capability("cup").empty()) {
    // A terminal that cannot place the cursor cannot show the screen.
    finish();
    *error = "the terminal cannot position the cursor";
    return false;
  }
  session_.setRestoreSequence(capability("sgr0") + capability("cnorm") + capability("rmkx") +
                              capability("rmcup"));
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  // Input is read here, not by ncurses: it must not hold output back while
  // keys wait.
  typeahead(-1);
  curs_set(0);
  if (has_colors()) {
    start_color();
    use_default_colors();
    colors_ = COLORS;
    maxPairs_ = COLOR_PAIRS;
  }
  updateSize();
  return true;
}

void NcursesBackend::finish() {
  if (!started_) return;
  started_ = false;
  curs_set(1);
  // endwin() has put the modes back and left full-screen mode.
  endwin();
  session_.release();
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
}

void NcursesBackend::updateSize() {
  int columns = 0;
  int rows = 0;
  if (TerminalSession::windowSize(&columns, &rows)) resize_term(rows, columns);
  width_ = COLS;
  height_ = LINES;
}

Events NcursesBackend::waitEvents(bool block) {
  Events events = session_.wait(block);
  if (events.resized && started_) {
    updateSize();
    clear();
    shown_ = Screen();
  }
  return events;
}

int NcursesBackend::pairFor(int fg, int bg) {
  if (colors_ == 0) return 0;
  auto key = std::make_pair(fg, bg);
  auto it = pairs_.find(key);
  if (it != pairs_.end()) return it->second;
  if (nextPair_ >= maxPairs_) return 0;
  int pair = nextPair_++;
  init_extended_pair(pair, fg, bg);
  pairs_[key] = pair;
  return pair;
}

int NcursesBackend::colorIndex(Color c) {
  auto key = std::make_pair(int(c.kind()), c.value());
  auto it = colorIndexes_.find(key);
  if (it != colorIndexes_.end()) return it->second;
  int index = nearestTerminalColor(c, colors_);
  colorIndexes_[key] = index;
  return index;
}

void NcursesBackend::flush(const Screen& screen) {
  if (!started_) return;
  bool same = shown_.width() == screen.width() && shown_.height() == screen.height();
  int h = screen.height() < LINES ? screen.height() : LINES;
  int w = screen.width() < COLS ? screen.width() : COLS;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Cell& c = screen.at(x, y);
      if (same && shown_.at(x, y) == c) continue;
      int pair = pairFor(colorIndex(readableText(c.fg, c.bg)), colorIndex(c.bg));
      wchar_t text[2] = {printable(c.ch), L'\0'};
      cchar_t cc;
      setcchar(&cc, text, A_NORMAL, 0, &pair);
      mvwadd_wch(stdscr, y, x, &cc);
    }
  }
  shown_ = screen;
  wnoutrefresh(stdscr);
  doupdate();
}

}  // namespace term
