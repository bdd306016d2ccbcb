#include "removal/playbook.h"

#include "os/stay_awake.h"
#include "removal/playbook_stages.h"

namespace vmx {

void installMainPlayBook() {
  if (!runPreparationStages()) return;
  // From the user's yes until the closing banner is up, the computer must
  // not sleep: that would drop the car's USB and leave the removal half
  // done. Asked and dropped on this one thread, as Windows needs; the other
  // ways out (Ctrl+C, the process killed) end the request with the process.
  os::AwakeRequest awake = os::stayAwake();
  runVehicleStages();
  awake.release();
}

}  // namespace vmx
