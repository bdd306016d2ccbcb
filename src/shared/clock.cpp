#include "shared/clock.h"

#include <atomic>
#include <thread>

#ifndef VMX_TIME_DIVISOR
#define VMX_TIME_DIVISOR 1
#endif

namespace vmx {
namespace {
std::atomic<int> divisor{VMX_TIME_DIVISOR};
}

void sleepFor(std::chrono::milliseconds d) {
  std::this_thread::sleep_for(shortened(d));
}

std::chrono::milliseconds shortened(std::chrono::milliseconds d) {
  return d / divisor.load();
}

void setTimeDivisor(int d) {
  divisor.store(d > 0 ? d : 1);
}

}  // namespace vmx
