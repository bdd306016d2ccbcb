#include "term/windows/console_backend.h"

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "term/key_records.h"
#include "term/windows/console_guard.h"

namespace term {

struct ConsoleBackend::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<KeyRecord> records;
  bool woken = false;
  bool resized = false;
  bool interrupted = false;
  bool inputGone = false;
  bool readerRunning = false;

  void post(const std::function<void()>& change) {
    std::lock_guard<std::mutex> lock(mutex);
    change();
    changed.notify_all();
  }
};

namespace {

// The control handler runs on a thread of its own; it reaches the back end
// that is current, if any.
std::mutex currentMutex;
std::shared_ptr<ConsoleBackend::Shared> current;

BOOL WINAPI onControl(DWORD event) {
  std::shared_ptr<ConsoleBackend::Shared> shared;
  {
    std::lock_guard<std::mutex> lock(currentMutex);
    shared = current;
  }
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (!shared) return FALSE;
      shared->post([&] { shared->interrupted = true; });
      return TRUE;
    default:
      // The console is closing or the user logs off: the process ends after
      // this returns, so the console is given back now.
      restoreConsoleBeforeEnd();
      return FALSE;
  }
}

// Blocks in the console's input for as long as the process lives; it owns a
// share of the state so the back end may go first.
void readInput(HANDLE input, std::shared_ptr<ConsoleBackend::Shared> shared) {
  INPUT_RECORD records[64];
  for (;;) {
    DWORD n = 0;
    if (!ReadConsoleInputW(input, records, 64, &n)) {
      shared->post([&] { shared->inputGone = true; });
      return;
    }
    std::vector<KeyRecord> keys;
    bool resized = false;
    for (DWORD i = 0; i < n; ++i) {
      if (records[i].EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
        KeyRecord r;
        r.keyDown = k.bKeyDown != 0;
        r.repeat = k.wRepeatCount;
        r.virtualKey = k.wVirtualKeyCode;
        r.ch = char16_t(k.uChar.UnicodeChar);
        r.shift = (k.dwControlKeyState & SHIFT_PRESSED) != 0;
        keys.push_back(r);
      } else if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        resized = true;
      }
    }
    if (keys.empty() && !resized) continue;
    shared->post([&] {
      shared->records.insert(shared->records.end(), keys.begin(), keys.end());
      shared->resized = shared->resized || resized;
    });
  }
}

// One console cell holds one UTF-16 unit: characters outside the basic plane
// and those that would move the cursor are shown as a replacement mark.
wchar_t cellChar(char32_t ch) {
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || ch > 0xFFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    return L'\uFFFD';
  }
  return wchar_t(ch);
}

// The colours the user's console shows, so that text is chosen to read on
// them; the default scheme where the console does not say.
ConsoleTable consoleTable(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  if (!GetConsoleScreenBufferInfoEx(output, &info)) return kConsoleScheme;
  ConsoleTable table;
  for (size_t i = 0; i < table.size(); ++i) {
    const COLORREF c = info.ColorTable[i];
    table[i] = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
  }
  return shownTable(table, info.wAttributes & 0x0F, (info.wAttributes >> 4) & 0x0F);
}

HANDLE inputHandle() {
  return GetStdHandle(STD_INPUT_HANDLE);
}

HANDLE outputHandle() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}

}  // namespace

ConsoleBackend::ConsoleBackend() : shared_(std::make_shared<Shared>()) {}

ConsoleBackend::~ConsoleBackend() {
  finish();
}

bool ConsoleBackend::readSize() {
  const HANDLE output = screen_ ? screen_ : outputHandle();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return false;
  const int w = info.srWindow.Right - info.srWindow.Left + 1;
  const int h = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (screen_ && (info.dwSize.X != w || info.srWindow.Left != 0 || info.srWindow.Top != 0)) {
    // The program's buffer stays as wide as the window and the window at
    // its top, whatever the user scrolled or dragged.
    SetConsoleScreenBufferSize(screen_, COORD{SHORT(w), info.dwSize.Y});
    SMALL_RECT top{0, 0, SHORT(w - 1), SHORT(h - 1)};
    SetConsoleWindowInfo(screen_, TRUE, &top);
    GetConsoleScreenBufferInfo(screen_, &info);
  }
  const bool moved = info.srWindow.Left != left_ || info.srWindow.Top != top_;
  left_ = info.srWindow.Left;
  top_ = info.srWindow.Top;
  if (w == width_ && h == height_ && !moved) return false;
  width_ = w;
  height_ = h;
  return true;
}

bool ConsoleBackend::start(std::string* error) {
  const HANDLE input = inputHandle();
  const HANDLE output = outputHandle();
  ConsoleState saved;
  saved.input = input;
  saved.output = output;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleMode(input, &saved.inputMode) || !GetConsoleMode(output, &saved.outputMode) ||
      !GetConsoleScreenBufferInfo(output, &info)) {
    *error = "standard input and output must be a console";
    return false;
  }
  // A screen buffer of the program's own is the console's alternate screen:
  // the previous one is shown again on the way out.
  const HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen == INVALID_HANDLE_VALUE) {
    *error = "the console cannot show the screen (no screen buffer)";
    return false;
  }
  // As wide as the window; as tall as the tallest window the console can
  // show, so that the user can still make the window taller (a window is
  // never larger than its buffer). A console in a terminal offers just the
  // terminal's size.
  const COORD largest = GetLargestConsoleWindowSize(output);
  COORD size{SHORT(info.srWindow.Right - info.srWindow.Left + 1),
             SHORT(info.srWindow.Bottom - info.srWindow.Top + 1)};
  if (largest.Y > size.Y) size.Y = largest.Y;
  SetConsoleScreenBufferSize(screen, size);
  SetConsoleTextAttribute(screen, info.wAttributes);
  CONSOLE_CURSOR_INFO cursor{};
  cursor.dwSize = 25;
  cursor.bVisible = FALSE;
  SetConsoleCursorInfo(screen, &cursor);
  defaults_ = info.wAttributes;
  palette_ = ConsolePalette(consoleTable(output));
  saved.inputCodePage = GetConsoleCP();
  saved.outputCodePage = GetConsoleOutputCP();
  armConsoleGuard(saved);
  if (!SetConsoleActiveScreenBuffer(screen)) {
    restoreTerminalNow();
    disarmConsoleGuard();
    CloseHandle(screen);
    *error = "the console cannot show the screen";
    return false;
  }
  screen_ = screen;
  // Narrow text (a last error line) is UTF-8 like the rest of the program.
  SetConsoleCP(CP_UTF8);
  SetConsoleOutputCP(CP_UTF8);
  // Keys as records, Ctrl+C through the control handler, size changes as events.
  SetConsoleMode(input, ENABLE_WINDOW_INPUT | ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS);
  {
    std::lock_guard<std::mutex> lock(currentMutex);
    current = shared_;
  }
  SetConsoleCtrlHandler(onControl, TRUE);
  started_ = true;
  width_ = height_ = left_ = top_ = 0;
  shown_ = Screen();
  readSize();
  bool startReader = false;
  shared_->post([&] {
    startReader = !shared_->readerRunning;
    shared_->readerRunning = true;
  });
  if (startReader) std::thread(readInput, input, shared_).detach();
  return true;
}

void ConsoleBackend::finish() {
  if (!started_) return;
  started_ = false;
  restoreTerminalNow();
  disarmConsoleGuard();
  SetConsoleCtrlHandler(onControl, FALSE);
  CloseHandle(screen_);
  screen_ = nullptr;
  std::lock_guard<std::mutex> lock(currentMutex);
  if (current == shared_) current.reset();
}

Events ConsoleBackend::waitEvents(bool block) {
  Events events;
  std::vector<KeyRecord> records;
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (block) {
      shared_->changed.wait(lock, [&] {
        return shared_->woken || shared_->resized || shared_->interrupted || shared_->inputGone ||
               !shared_->records.empty();
      });
    }
    shared_->woken = false;
    records.swap(shared_->records);
    events.resized = shared_->resized;
    shared_->resized = false;
    events.interrupted = shared_->interrupted;
    shared_->interrupted = false;
    events.closed = shared_->inputGone;
  }
  events.keys = decodeKeyRecords(records, &highSurrogate_);
  // Some consoles never report a new size: it is read again at every wake-up.
  if (readSize() || events.resized) {
    events.resized = true;
    shown_ = Screen();
  }
  return events;
}

void ConsoleBackend::wake() {
  shared_->post([&] { shared_->woken = true; });
}

// Cells are written with WriteConsoleOutputW, each changed stretch of a row
// as one rectangle: cell-exact on every console, the bottom-right cell
// included, and no escape sequence for the console to parse (Wine's parser
// loses sequences in long writes).
void ConsoleBackend::flush(const Screen& screen) {
  if (!started_) return;
  const bool same = shown_.width() == screen.width() && shown_.height() == screen.height();
  const int h = screen.height() < height_ ? screen.height() : height_;
  const int w = screen.width() < width_ ? screen.width() : width_;
  bool shown = false;
  const auto hold = holdShownScreen(&shown);
  if (!shown) return;
  std::vector<CHAR_INFO> row;
  for (int y = 0; y < h; ++y) {
    int first = 0;
    int last = w - 1;
    if (same) {
      while (first < w && shown_.at(first, y) == screen.at(first, y)) ++first;
      if (first == w) continue;
      while (last > first && shown_.at(last, y) == screen.at(last, y)) --last;
    }
    row.clear();
    for (int x = first; x <= last; ++x) {
      const Cell& c = screen.at(x, y);
      CHAR_INFO ci;
      ci.Char.UnicodeChar = cellChar(c.ch);
      ci.Attributes = palette_.attributes(c.fg, c.bg, defaults_ & 0x0F, (defaults_ >> 4) & 0x0F);
      row.push_back(ci);
    }
    SMALL_RECT rect{SHORT(left_ + first), SHORT(top_ + y), SHORT(left_ + last), SHORT(top_ + y)};
    WriteConsoleOutputW(screen_, row.data(), COORD{SHORT(row.size()), 1}, COORD{0, 0}, &rect);
  }
  shown_ = screen;
}

}  // namespace term
