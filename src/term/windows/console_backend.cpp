#include "term/windows/console_backend.h"

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "term/color.h"
#include "term/windows/console_guard.h"
#include "term/windows/key_records.h"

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
      restoreTerminalNow();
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

void appendUtf16(std::wstring& out, char32_t ch) {
  // Characters that would move the cursor or start a sequence are never sent.
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    ch = U'\uFFFD';
  }
  if (ch >= 0x10000) {
    ch -= 0x10000;
    out.push_back(wchar_t(0xD800 + (ch >> 10)));
    out.push_back(wchar_t(0xDC00 + (ch & 0x3FF)));
  } else {
    out.push_back(wchar_t(ch));
  }
}

// SGR parameters for a colour as a 256-colour terminal shows it.
void appendColor(std::wstring& out, Color c, bool background) {
  const int index = nearestTerminalColor(c, 256);
  if (index < 0) {
    out += background ? L"49" : L"39";
  } else if (index < 8) {
    out += std::to_wstring((background ? 40 : 30) + index);
  } else if (index < 16) {
    out += std::to_wstring((background ? 100 : 90) + index - 8);
  } else {
    out += background ? L"48;5;" : L"38;5;";
    out += std::to_wstring(index);
  }
}

bool writeAll(HANDLE output, const std::wstring& text) {
  // One call per frame where the console takes it: a sequence cut between
  // two calls is not put together again by every console (Wine's is not).
  size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    const DWORD left = DWORD(text.size() - done);
    if (!WriteConsoleW(output, text.data() + done, left, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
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
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(outputHandle(), &info)) return false;
  const int w = info.srWindow.Right - info.srWindow.Left + 1;
  const int h = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (w == width_ && h == height_) return false;
  width_ = w;
  height_ = h;
  return true;
}

bool ConsoleBackend::start(std::string* error) {
  const HANDLE input = inputHandle();
  const HANDLE output = outputHandle();
  ConsoleModes saved;
  saved.input = input;
  saved.output = output;
  if (!GetConsoleMode(input, &saved.inputMode) || !GetConsoleMode(output, &saved.outputMode)) {
    *error = "standard input and output must be a console";
    return false;
  }
  if (!SetConsoleMode(output, saved.outputMode | ENABLE_PROCESSED_OUTPUT |
                                  ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                  DISABLE_NEWLINE_AUTO_RETURN)) {
    *error = "the console cannot show the screen (no virtual terminal sequences)";
    return false;
  }
  // Keys as records, Ctrl+C as a key where the console allows it, size changes as events.
  SetConsoleMode(input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  armConsoleGuard(saved);
  {
    std::lock_guard<std::mutex> lock(currentMutex);
    current = shared_;
  }
  SetConsoleCtrlHandler(onControl, TRUE);
  started_ = true;
  writeAll(output, L"\x1b[?1049h\x1b[?25l\x1b[2J");
  width_ = height_ = 0;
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

void ConsoleBackend::flush(const Screen& screen) {
  if (!started_) return;
  const bool same = shown_.width() == screen.width() && shown_.height() == screen.height();
  const int h = screen.height() < height_ ? screen.height() : height_;
  const int w = screen.width() < width_ ? screen.width() : width_;
  std::wstring out;
  if (!same) out += L"\x1b[0m\x1b[2J";
  bool haveColors = false;
  Color fg;
  Color bg;
  for (int y = 0; y < h; ++y) {
    int cursorX = -1;  // where the cursor is on this row after the last cell written
    for (int x = 0; x < w; ++x) {
      const Cell& c = screen.at(x, y);
      if (same && shown_.at(x, y) == c) continue;
      if (cursorX != x) {
        out += L"\x1b[" + std::to_wstring(y + 1) + L";" + std::to_wstring(x + 1) + L"H";
      }
      if (!haveColors || c.fg != fg || c.bg != bg) {
        out += L"\x1b[";
        appendColor(out, c.fg, false);
        out += L";";
        appendColor(out, c.bg, true);
        out += L"m";
        fg = c.fg;
        bg = c.bg;
        haveColors = true;
      }
      appendUtf16(out, c.ch);
      cursorX = x + 1;
    }
  }
  shown_ = screen;
  if (!out.empty()) writeAll(outputHandle(), out);
}

}  // namespace term
