// The workflow task: every stage of a run, in order, from the window-size
// wait to the closing banner.
#pragma once

namespace vmx {

void installMainPlayBook();

}  // namespace vmx
