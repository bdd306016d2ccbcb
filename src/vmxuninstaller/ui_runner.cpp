#include "vmxuninstaller/ui_runner.h"

#include "shared/clock.h"
#include "ui/records.h"

namespace vmx {

void installUIRunner() {
  for (;;) {
    sleepFor(std::chrono::seconds(1));
    tickSecondsCounter();
    requestRedraw();
  }
}

}  // namespace vmx
