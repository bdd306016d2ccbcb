#include "term/posix/ansi_backend.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "term/ansi_screen.h"

namespace term {
namespace {

// Used when the driver cannot say; the program then asks for a larger window.
constexpr int kFallbackWidth = 80;
constexpr int kFallbackHeight = 24;

bool writeAll(std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= size_t(n);
  }
  return true;
}

// A terminal that names itself so cannot place the cursor.
bool cannotPlaceCursor() {
  const char* name = std::getenv("TERM");
  return name == nullptr || *name == '\0' || std::strcmp(name, "dumb") == 0;
}

}  // namespace

bool AnsiBackend::start(std::string* error) {
  if (!session_.usable(error)) return false;
  if (cannotPlaceCursor()) {
    *error = "the terminal cannot position the cursor";
    return false;
  }
  // Armed before anything changes, so every way out puts it all back.
  session_.takeOver();
  if (!session_.enterRawMode()) {
    session_.giveBack();
    *error = "cannot set the terminal's modes";
    return false;
  }
  session_.setRestoreSequence(std::string(kAnsiLeaveFullScreen));
  writeAll(kAnsiEnterFullScreen);
  updateSize();
  shown_ = Screen();
  return true;
}

void AnsiBackend::finish() {
  // The guard writes the bytes that leave full-screen mode and puts the
  // saved modes back, then its handlers go.
  session_.giveBack();
}

void AnsiBackend::updateSize() {
  if (!TerminalSession::windowSize(&width_, &height_)) {
    width_ = kFallbackWidth;
    height_ = kFallbackHeight;
  }
}

Events AnsiBackend::waitEvents(bool block) {
  Events events = session_.wait(block);
  if (events.resized && session_.active()) {
    updateSize();
    // The terminal may have dropped or moved what it showed, even when it
    // ends up at the size it had.
    shown_ = Screen();
  }
  return events;
}

void AnsiBackend::flush(const Screen& screen) {
  if (!session_.active()) return;
  std::string bytes = ansiScreenUpdate(shown_, screen);
  if (bytes.empty()) return;
  if (!writeAll(bytes)) {
    // Part of it may have arrived: draw everything next time.
    shown_ = Screen();
    return;
  }
  shown_ = screen;
}

}  // namespace term
