// Finds the front ("...f") and rear ("...r") devices of the head unit on USB.
#pragma once

#include <string>
#include <vector>

#include "adb/client.h"

namespace vmx {

// Notes the front and rear serials of one device listing. An entry counts when
// it has a non-empty "usb" attribute, or always on "Windows x64". A later entry
// overwrites an earlier one of the same letter; nothing is ever forgotten.
void noteListedDevices(const std::vector<adb::DeviceEntry>& list, const std::string& hostOS,
                       std::string& frontSid, std::string& rearSid);

// The decision after a pass: true ends the discovery. waitCount is the passes
// still granted to the second device once one is known.
bool discoveryEnds(const std::string& frontSid, const std::string& rearSid, int& waitCount);

inline constexpr int kDiscoveryWaitStart = 3;

// Polls the device list until the discovery ends; stores f_sid and r_sid and
// finishes the running event. Always 0.
int WaitForTelematics();

}  // namespace vmx
