// The two halves of the workflow task.
#pragma once

#include <string>
#include <string_view>

namespace vmx {

// From the window-size wait to the user's consent. False when the run has
// ended (a banner is up); the cancel path ends the process itself.
bool runPreparationStages();

// The banner's text when the workspace cannot be made on the host with this
// label.
std::string noWorkspaceText(std::string_view hostLabel);

// Shows the cancel banner, waits, and ends the process with status 1.
[[noreturn]] void cancelRun();

// From the USB wait to the closing banner.
void runVehicleStages();

// The closing text for a finished removal; `notRemoved` store packages that
// the car refused to uninstall and `notEnabled` stock launchers whose enable
// it did not confirm each add a line asking for another run.
std::string closingMessage(bool frontSet, bool rearSet, bool restyle, bool restWithoutRear,
                           const std::string& vin, int notRemoved, int notEnabled);

}  // namespace vmx
