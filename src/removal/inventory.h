// The first half of the removal: the screens, their package lists, the store
// app and its signature.
#pragma once

#include <string>
#include <vector>

#include "removal/screens.h"

namespace vmx {

struct Inventory {
  std::vector<ECUandUserAddr> addrs;
  std::vector<std::vector<std::string>> packageList;  // one list per screen
  int total_pack = 0;
  int vmxAddr = -1;  // screen on which the store app was found
};

// Lists the packages of every screen. 0; 1 (gError 6001, 6002); 2 (6003).
int takeInventory(Inventory& inv);

// Sets inv.vmxAddr. 0; 5 (gError 10101) when no screen has the store app.
int locateStoreApp(Inventory& inv);

// Reads the store app's signature into masterSign and adds the store rows.
// 0; 1 (31003, 31004); 2 (31005); 7 (10006, 31107, 31108).
int readMasterSign(const Inventory& inv);

}  // namespace vmx
