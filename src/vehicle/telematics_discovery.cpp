#include "vehicle/telematics_discovery.h"

#include <chrono>

#include "shared/clock.h"
#include "shared/globals.h"
#include "shared/host.h"
#include "ui/records.h"

namespace vmx {
namespace {
constexpr std::chrono::seconds kListWait{2};
constexpr int kDiscoveryWaitEmpty = 5;

void showRow(const char* label, const std::string& sid) {
  if (sid.empty()) {
    changeInfoData(label, "НЕТ", InfoNeutralGray);
  } else {
    changeInfoData(label, "ПОДКЛЮЧЕНИЕ", InfoWaring);
  }
}
}  // namespace

void noteListedDevices(const std::vector<adb::DeviceEntry>& list, const std::string& hostOS,
                       std::string& frontSid, std::string& rearSid) {
  const bool takeAll = hostOS == kHostWindows;
  for (const adb::DeviceEntry& entry : list) {
    if (!takeAll) {
      auto usb = entry.attributes.find("usb");
      if (usb == entry.attributes.end() || usb->second.empty()) continue;
    }
    if (entry.serial.empty()) continue;
    switch (entry.serial.back()) {
      case 'f':
        frontSid = entry.serial;
        break;
      case 'r':
        rearSid = entry.serial;
        break;
      default:
        break;
    }
  }
}

bool discoveryEnds(const std::string& frontSid, const std::string& rearSid, int& waitCount) {
  const bool front = !frontSid.empty();
  const bool rear = !rearSid.empty();
  if (front && rear) return true;
  if (front || rear) {
    if (waitCount == 1) return true;
    --waitCount;
    return false;
  }
  waitCount = kDiscoveryWaitEmpty;
  return false;
}

int WaitForTelematics() {
  addInfoData("Передний экран", "НЕТ", InfoNeutralGray);
  addInfoData("Задний экран", "НЕТ", InfoNeutralGray);
  f_sid.clear();
  r_sid.clear();
  int waitCount = kDiscoveryWaitStart;

  for (;;) {
    sleepFor(kListWait);
    if (adbClient) {
      // A failed listing is a pass that sees nothing.
      adb::Result<std::vector<adb::DeviceEntry>> list = adbClient->devices();
      if (list.ok()) noteListedDevices(*list.value, HostOS, f_sid, r_sid);
    }
    if (discoveryEnds(f_sid, r_sid, waitCount)) break;
    showRow("Передний экран", f_sid);
    showRow("Задний экран", r_sid);
  }

  finishEventData("OK", InfoNormal);
  return 0;
}

}  // namespace vmx
