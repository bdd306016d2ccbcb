// The test build of the program keeps every wait of the real program in its code and
// runs them all this many times faster, so a whole removal fits in a test.
#include "shared/clock.h"

namespace {

const bool kShortened = [] {
  vmx::setTimeDivisor(VMX_RUN_TIME_DIVISOR);
  return true;
}();

}  // namespace
