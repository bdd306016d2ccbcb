// What the application needs from a terminal: take it over and give it back,
// its size, its keys, and a place to show the screen.
#pragma once

#include <string>
#include <vector>

#include "term/keys.h"
#include "term/screen.h"

namespace term {

// What happened outside the input stream since the last look.
struct Notices {
  bool resized = false;
  bool interrupted = false;  // SIGINT: stop as Ctrl+C does
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Takes over the terminal; `wakeFd` is written (one byte) when a notice
  // arrives from a signal. False with the reason when the terminal is unusable.
  virtual bool start(int wakeFd, std::string* error) = 0;
  // Gives the terminal back as it was. Safe to call more than once.
  virtual void finish() = 0;

  virtual int width() const = 0;
  virtual int height() const = 0;

  // Descriptor that becomes readable when keys arrive; -1 when there is none.
  virtual int inputFd() const = 0;
  virtual std::vector<KeyEvent> readKeys() = 0;
  virtual Notices takeNotices() = 0;

  virtual void flush(const Screen& screen) = 0;
};

}  // namespace term
