#include "removal/process_with_installation.h"

#include "removal/inventory.h"
#include "removal/launcher_restore.h"
#include "removal/removal_pass.h"
#include "shared/globals.h"

namespace vmx {
namespace {
// Written and read on the workflow task only.
int lastNotRemoved = 0;
int lastNotEnabled = 0;
}  // namespace

int processWithInstallation() {
  lastNotRemoved = 0;
  lastNotEnabled = 0;

  Inventory inv;
  inv.addrs = buildScreens(isRestyle, isRestWithoutRear, f_sid, r_sid);
  if (int rc = takeInventory(inv)) return rc;
  if (int rc = locateStoreApp(inv)) return rc;
  if (int rc = readMasterSign(inv)) return rc;

  RemovalTally tally;
  const int rc = runRemovalPass(inv, tally);
  lastNotRemoved = tally.notRemoved;
  if (rc != 0) return rc;

  return restoreLaunchers(inv.addrs, &lastNotEnabled);
}

int storePackagesNotRemoved() {
  return lastNotRemoved;
}
int launchersNotEnabled() {
  return lastNotEnabled;
}

}  // namespace vmx
