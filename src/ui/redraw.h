// Connects the records' redraw request to the application's update queue.
#pragma once

namespace vmx {

// From now on every redraw request posts an empty job to uiApp and waits
// until the loop has run it and redrawn. Without uiApp it does nothing.
void installRedrawRequester();

}  // namespace vmx
