// Finds the front ("...f") and rear ("...r") devices of the head unit on USB.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "adb/client.h"

namespace vmx {

// Notes the front and rear serials of one device listing. An entry counts when
// it has a non-empty "usb" attribute, or always on "Windows x64". A later entry
// overwrites an earlier one of the same letter; nothing is ever forgotten.
void noteListedDevices(const std::vector<adb::DeviceEntry>& list, const std::string& hostOS,
                       std::string& frontSid, std::string& rearSid);

inline constexpr int kDiscoveryWaitStart = 3;
inline constexpr int kDiscoveryWaitEmpty = 5;

// The decision after a pass: true ends the discovery. waitCount is the passes
// still granted to the second device once one is known; a pass that knows
// none grants it `emptyGrant` again.
bool discoveryEnds(const std::string& frontSid, const std::string& rearSid, int& waitCount,
                   int emptyGrant = kDiscoveryWaitEmpty);

// What the discovery shows while it waits, in a waiting banner.
enum class DiscoveryBanner {
  none,
  noCarSeen,       // no screen listed for a while: check the cable
  allowAccessory,  // one screen listed: the Mac may still wait for the user
                   // to allow the other
};

// What carries from one pass to the next.
struct DiscoveryWait {
  int waitCount;        // passes still granted to the second device
  int emptyPasses = 0;  // passes so far that knew no device
};

struct DiscoveryStep {
  bool ends;
  DiscoveryBanner banner;
};

// The discovery's wait at its start on the host with this label.
DiscoveryWait discoveryWaitFor(std::string_view hostLabel);

// The decision after a pass on the host with this label, from what it knows.
// A Mac asks its user to allow each new USB accessory, and each screen is
// one: there the second screen is waited for much longer.
DiscoveryStep afterDiscoveryPass(std::string_view hostLabel, const std::string& frontSid,
                                 const std::string& rearSid, DiscoveryWait& wait);

// The waiting banner's text; a system that needs a driver for the car's ADB
// interface (os/usb_driver.h) adds a line about it.
std::string noCarSeenText(bool driverNeeded);

// Polls the device list until the discovery ends; stores f_sid and r_sid and
// finishes the running event. Always 0.
int WaitForTelematics();

}  // namespace vmx
