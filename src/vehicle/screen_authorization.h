// Waits until every found device lets the program talk to it.
#pragma once

namespace vmx {

// 0 when the front and rear devices found are online; 1 with gError 5001-5006.
int WaitForAuth();

}  // namespace vmx
