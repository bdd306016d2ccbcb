// The removal operation: inventory, store signature, removal pass, launchers.
#pragma once

#include "shared/results.h"

namespace vmx {

// The removal operation's results beyond the common ones.
inline constexpr int kStoreMissing = 5;              // the store app on no screen
inline constexpr int kStoreSignatureUnreadable = 7;  // not in the store app's dump
inline constexpr int kSupportSignedOtherwise = 8;    // the support app, not like the store

// 0 done; kUnusable (a device); kTransportFailed; or one of the above.
// gError names the failed step.
int processWithInstallation();

// Of the last run: store packages the car refused to uninstall, and stock
// launchers whose enable the car did not confirm (the run still ends with 0).
int storePackagesNotRemoved();
int launchersNotEnabled();

}  // namespace vmx
