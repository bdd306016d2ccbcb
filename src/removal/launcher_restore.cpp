#include "removal/launcher_restore.h"

#include <chrono>
#include <string>

#include "adb/client.h"
#include "removal/package_name.h"
#include "removal/pm_replies.h"
#include "removal/process_with_installation.h"
#include "shared/clock.h"
#include "shared/globals.h"
#include "ui/records.h"
#include "vehicle/device_check.h"

namespace vmx {
namespace {
constexpr std::chrono::seconds kSettleWait{3};

// 0 and *confirmed, or 2 with the event finished "СБОЙ".
int enableLauncher(const std::string& sid, std::string_view launcher, int failure,
                   bool* confirmed) {
  adb::Result<std::string> reply =
      adbClient->shell(sid, "pm", {"enable", "--user", "0", std::string(launcher)});
  if (!reply.ok()) {
    finishEventData("СБОЙ", InfoError);
    gError = failure;
    return kTransportFailed;
  }
  *confirmed = enableSucceeded(*reply.value, launcher);
  return 0;
}
}  // namespace

int restoreLaunchers(const std::vector<ECUandUserAddr>& addrs, int* notEnabled) {
  addEventData("Восстановление штатного ланчера", 0, 100, InfoScaleType_secondsticker);
  int refused = 0;
  for (const ECUandUserAddr& screen : addrs) {
    if (screen.uid != kMainUser) continue;
    if (int rc = requireOnline(screen.sid, 18001, 18002)) return rc;
    bool confirmed = false;
    if (int rc = enableLauncher(screen.sid, kFrontLauncher, 18003, &confirmed)) return rc;
    if (!confirmed) ++refused;
    if (isRestyle) {
      if (int rc = enableLauncher(screen.sid, kRestyleLauncher, 18004, &confirmed)) return rc;
      if (!confirmed) ++refused;
    }
  }
  if (notEnabled) *notEnabled = refused;

  sleepFor(kSettleWait);
  if (refused == 0) {
    finishEventData("OK", InfoNormal);
  } else {
    finishEventData("WARN", InfoWaring);
  }
  return 0;
}

}  // namespace vmx
