// The terminal of the platform this program was built for.
#pragma once

#include <memory>

#include "term/backend.h"

namespace term {

// The back end that shows the program in the terminal it was started from.
std::unique_ptr<Backend> makeTerminalBackend();

// Asks the terminal window for a size. Called before the back end starts, so
// nothing else has reached the terminal yet; terminals that cannot do this
// ignore it.
void requestWindowSize(int columns, int rows);

// The key that, held with minus, makes the font of this platform's
// terminals smaller: "Ctrl", or "Cmd" on a Mac.
const char* fontSizeKey();

}  // namespace term
