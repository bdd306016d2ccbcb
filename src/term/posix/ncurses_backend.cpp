#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "term/ncurses_backend.h"

#include "term/terminfo_caps.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <clocale>
#include <cstdio>

#include <cstring>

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

bool NcursesBackend::start(int wakeFd, std::string* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "standard input and output must be a terminal";
    return false;
  }
  if (!useUtf8Locale()) {
    *error = "no UTF-8 locale is available";
    return false;
  }
  guard_ = std::make_unique<TerminalGuard>(wakeFd);
  SCREEN* s = newterm(nullptr, stdout, stdin);
  if (s == nullptr) {
    guard_.reset();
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
  guard_->setRestoreSequence(capability("sgr0") + capability("cnorm") + capability("rmkx") +
                             capability("rmcup"));
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);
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
  endwin();
  if (guard_) guard_->disarm();
  guard_.reset();
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
}

int NcursesBackend::inputFd() const {
  return STDIN_FILENO;
}

void NcursesBackend::updateSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  width_ = COLS;
  height_ = LINES;
}

std::vector<KeyEvent> NcursesBackend::readKeys() {
  std::vector<KeyEvent> keys;
  wint_t wch = 0;
  for (;;) {
    int r = wget_wch(stdscr, &wch);
    if (r == ERR) break;
    if (r == KEY_CODE_YES) {
      switch (wch) {
        case KEY_UP:
          keys.push_back({Key::up});
          break;
        case KEY_DOWN:
          keys.push_back({Key::down});
          break;
        case KEY_LEFT:
          keys.push_back({Key::left});
          break;
        case KEY_RIGHT:
          keys.push_back({Key::right});
          break;
        case KEY_BTAB:
          keys.push_back({Key::backtab});
          break;
        case KEY_ENTER:
          keys.push_back({Key::enter});
          break;
        case KEY_RESIZE:
          resizeKey_ = true;
          break;
        default:
          keys.push_back({Key::other});
      }
      continue;
    }
    switch (wch) {
      case 3:
        keys.push_back({Key::ctrlC});
        break;
      case '\r':
      case '\n':
        keys.push_back({Key::enter});
        break;
      case '\t':
        keys.push_back({Key::tab});
        break;
      case 27:
        keys.push_back({Key::escape});
        break;
      default:
        keys.push_back({Key::rune, char32_t(wch)});
    }
  }
  return keys;
}

Notices NcursesBackend::takeNotices() {
  Notices n;
  n.interrupted = TerminalGuard::takeInterrupted();
  n.resized = TerminalGuard::takeResized() || resizeKey_;
  resizeKey_ = false;
  if (n.resized && started_) {
    updateSize();
    clear();
    shown_ = Screen();
  }
  return n;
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
      int pair = pairFor(colorIndex(c.fg), colorIndex(c.bg));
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
