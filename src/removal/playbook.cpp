#include "removal/playbook.h"

namespace vmx {

// Filled in with the stages as they land.
void installMainPlayBook() {}

}  // namespace vmx
