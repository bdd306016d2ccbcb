// Every wait of the program goes through here. The durations in the code are
// the real ones; a test build (VMX_TIME_DIVISOR) or a test (setTimeDivisor)
// shortens all of them at once.
#pragma once

#include <chrono>

namespace vmx {

void sleepFor(std::chrono::milliseconds d);

// `d` as this build or test counts it: the wait sleepFor(d) would take.
std::chrono::milliseconds shortened(std::chrono::milliseconds d);

void setTimeDivisor(int divisor);

}  // namespace vmx
