// The second half of the removal: every package of every screen is dumped,
// judged by its signature and, when signed like the store, uninstalled.
#pragma once

#include <string>

#include "removal/inventory.h"

namespace vmx {

struct RemovalTally {
  int notRemoved = 0;  // store packages the car refused to uninstall
};

// Screens last to first. 0; 1 (gError 10003, 10004); 2 (10005); 8 (10009).
int runRemovalPass(const Inventory& inv, RemovalTally& tally);

}  // namespace vmx
