// The removal operation: inventory, store signature, removal pass, launchers.
#pragma once

namespace vmx {

// 0 done; 1 device unusable; 2 command failed in transport; 5 store app on no
// screen; 7 store signature unreadable; 8 support app signed otherwise.
// gError names the failed step.
int processWithInstallation();

// Of the last run: store packages the car refused to uninstall, and stock
// launchers whose enable the car did not confirm (the run still ends with 0).
int storePackagesNotRemoved();
int launchersNotEnabled();

}  // namespace vmx
