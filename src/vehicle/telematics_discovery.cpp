#include "vehicle/telematics_discovery.h"

#include <chrono>

#include "os/usb_driver.h"
#include "shared/clock.h"
#include "shared/globals.h"
#include "shared/host.h"
#include "ui/banners.h"
#include "ui/records.h"

namespace vmx {
namespace {
constexpr std::chrono::seconds kListWait{2};
// No screen listed for this long: most often a cable that only charges.
constexpr std::chrono::seconds kNoCarWait{30};
constexpr int kNoCarPasses = kNoCarWait / kListWait;
// Long enough to read the Mac's question about the second screen and
// answer it, the Mac unlocked first.
constexpr std::chrono::seconds kAccessoryWait{60};
constexpr int kAccessoryWaitPasses = 1 + kAccessoryWait / kListWait;

void showRow(const char* label, const std::string& sid) {
  if (sid.empty()) {
    changeInfoData(label, "НЕТ", InfoNeutralGray);
  } else {
    changeInfoData(label, "ПОДКЛЮЧЕНИЕ", InfoWaring);
  }
}

// Puts up the banner the pass asks for, or takes the last one down.
void showDiscoveryBanner(DiscoveryBanner banner, DiscoveryBanner& shown) {
  if (banner == shown) return;
  shown = banner;
  switch (banner) {
    case DiscoveryBanner::none:
      hideModalPage();
      break;
    case DiscoveryBanner::noCarSeen:
      ShowWaitForBanner(noCarSeenText(os::adbInterfaceNeedsDriver()), InfoWaring);
      break;
    case DiscoveryBanner::allowAccessory:
      ShowWaitForBanner(
          "Разрешите подключение аксессуара в окне macOS для каждого экрана автомобиля.",
          InfoWaring);
      break;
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

bool discoveryEnds(const std::string& frontSid, const std::string& rearSid, int& waitCount,
                   int emptyGrant) {
  const bool front = !frontSid.empty();
  const bool rear = !rearSid.empty();
  if (front && rear) return true;
  if (front || rear) {
    if (waitCount == 1) return true;
    --waitCount;
    return false;
  }
  waitCount = emptyGrant;
  return false;
}

DiscoveryWait discoveryWaitFor(std::string_view hostLabel) {
  return {isMacHost(hostLabel) ? kAccessoryWaitPasses : kDiscoveryWaitStart};
}

DiscoveryStep afterDiscoveryPass(std::string_view hostLabel, const std::string& frontSid,
                                 const std::string& rearSid, DiscoveryWait& wait) {
  const bool mac = isMacHost(hostLabel);
  if (discoveryEnds(frontSid, rearSid, wait.waitCount,
                    mac ? kAccessoryWaitPasses : kDiscoveryWaitEmpty)) {
    return {true, DiscoveryBanner::none};
  }
  if (frontSid.empty() && rearSid.empty()) {
    ++wait.emptyPasses;
    return {false,
            wait.emptyPasses >= kNoCarPasses ? DiscoveryBanner::noCarSeen : DiscoveryBanner::none};
  }
  return {false, mac ? DiscoveryBanner::allowAccessory : DiscoveryBanner::none};
}

std::string noCarSeenText(bool driverNeeded) {
  std::string text =
      "Автомобиль не виден. Проверьте кабель USB: он должен передавать данные, а не только "
      "заряжать.";
  if (driverNeeded) text += "\nЕсли кабель исправен, установите драйвер USB для ADB.";
  return text;
}

int WaitForTelematics() {
  addInfoData("Передний экран", "НЕТ", InfoNeutralGray);
  addInfoData("Задний экран", "НЕТ", InfoNeutralGray);
  f_sid.clear();
  r_sid.clear();
  DiscoveryWait wait = discoveryWaitFor(HostOS);
  DiscoveryBanner shown = DiscoveryBanner::none;

  for (;;) {
    sleepFor(kListWait);
    if (adbClient) {
      // A failed listing is a pass that sees nothing.
      adb::Result<std::vector<adb::DeviceEntry>> list = adbClient->devices();
      if (list.ok()) noteListedDevices(*list.value, HostOS, f_sid, r_sid);
    }
    const DiscoveryStep step = afterDiscoveryPass(HostOS, f_sid, r_sid, wait);
    showDiscoveryBanner(step.banner, shown);
    if (step.ends) break;
    showRow("Передний экран", f_sid);
    showRow("Задний экран", r_sid);
  }

  finishEventData("OK", InfoNormal);
  return 0;
}

}  // namespace vmx
