// Re-enables the car's stock launchers after the removal pass.
#pragma once

#include <vector>

#include "removal/screens.h"

namespace vmx {

// For every screen of user 0. 0; 1 (gError 18001, 18002); 2 (18003, 18004).
// *notEnabled counts the launchers whose enable the car did not confirm.
int restoreLaunchers(const std::vector<ECUandUserAddr>& addrs, int* notEnabled);

}  // namespace vmx
