#include "removal/playbook.h"

#include "removal/playbook_stages.h"

namespace vmx {

void installMainPlayBook() {
  if (runPreparationStages()) runVehicleStages();
}

}  // namespace vmx
