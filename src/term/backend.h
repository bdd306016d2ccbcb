// What the application needs from a terminal: take it over and give it back,
// its size, what happened since the last look, a way to wake a waiting loop,
// and a place to show the screen. How the platform waits and reads input
// stays behind this seam.
#pragma once

#include <string>
#include <vector>

#include "term/keys.h"
#include "term/screen.h"

namespace term {

// What happened since the last look.
struct Events {
  std::vector<KeyEvent> keys;
  bool resized = false;
  bool interrupted = false;  // an interrupt from outside the input: stop as Ctrl+C does
  bool closed = false;       // the terminal went away: nothing more can be shown or typed
  std::string failure;       // waiting itself failed; the loop cannot go on
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Takes over the terminal. False with the reason when it is unusable.
  virtual bool start(std::string* error) = 0;
  // Gives the terminal back as it was. Safe to call more than once.
  virtual void finish() = 0;

  virtual int width() const = 0;
  virtual int height() const = 0;

  // With `block`, sleeps until something happens or wake() is called;
  // without, returns at once with what has happened so far.
  virtual Events waitEvents(bool block) = 0;
  // Any thread, also before start(): the next or current waitEvents returns.
  virtual void wake() = 0;

  virtual void flush(const Screen& screen) = 0;
};

}  // namespace term
