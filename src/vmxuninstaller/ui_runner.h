// The redraw task: once a second it advances a running seconds counter and
// redraws the screen.
#pragma once

namespace vmx {

[[noreturn]] void installUIRunner();

}  // namespace vmx
