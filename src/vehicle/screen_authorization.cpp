#include "vehicle/screen_authorization.h"

#include <chrono>
#include <string>

#include "adb/client.h"
#include "shared/clock.h"
#include "shared/globals.h"
#include "shared/host.h"
#include "shared/results.h"
#include "ui/banners.h"
#include "ui/records.h"

namespace vmx {
namespace {
constexpr std::chrono::seconds kAuthWait{1};

struct Screen {
  const std::string& sid;
  const char* row;
  int waitFailure;   // query failed while waiting
  int checkFailure;  // query failed at the final check
  int notOnline;     // not online at the final check
};

adb::Result<adb::DeviceState> queryState(const std::string& sid) {
  if (!adbClient) return adb::Result<adb::DeviceState>::failure("no ADB client");
  return adbClient->state(sid);
}

// 0 when the query gave a state to act on; otherwise gError = code and
// WaitForAuth's result. A Linux user whose system does not let them open the
// car's USB device is the usual first failure there, and one the user can
// mend; elsewhere that state does not occur and counts as a failed query.
int unusable(const adb::Result<adb::DeviceState>& state, int code) {
  if (state.ok() && *state.value != adb::DeviceState::noPermissions) return 0;
  gError = code;
  return state.ok() && HostOS == vmx::kHostLinux ? kNoUsbPermission : 1;
}

// One device in one pass: 0 to go on, else WaitForAuth's result with gError
// set. `ok` turns true once online.
int pollScreen(const Screen& s, bool& ok, int& infoermer) {
  if (s.sid.empty()) {
    ok = true;
    return 0;
  }
  adb::Result<adb::DeviceState> state = queryState(s.sid);
  if (int rc = unusable(state, s.waitFailure)) return rc;
  if (*state.value == adb::DeviceState::unauthorized) {
    changeInfoData(s.row, "АВТОРИЗАЦИЯ", InfoError);
    if (infoermer == 0) infoermer = 1;
  } else if (*state.value == adb::DeviceState::online) {
    changeInfoData(s.row, "НА СВЯЗИ", InfoNormal);
    ok = true;
  }
  // Offline, still connecting or authorizing, recovery, or for a while not
  // held by the server at all (its USB enumerated again): the wait goes on.
  return 0;
}

// 0 when the device is online (or none is stored), else WaitForAuth's result.
int finalCheck(const Screen& s) {
  if (s.sid.empty()) return 0;
  adb::Result<adb::DeviceState> state = queryState(s.sid);
  if (int rc = unusable(state, s.checkFailure)) return rc;
  if (*state.value != adb::DeviceState::online) {
    changeInfoData(s.row, "СБОЙ", InfoError);
    gError = s.notOnline;
    return kUnusable;
  }
  return 0;
}
}  // namespace

int WaitForAuth() {
  const Screen front{f_sid, "Передний экран", 5001, 5003, 5004};
  const Screen rear{r_sid, "Задний экран", 5002, 5005, 5006};
  int infoermer = 0;
  bool isF_ok = false;
  bool isR_ok = false;

  for (;;) {
    sleepFor(kAuthWait);
    if (int rc = pollScreen(front, isF_ok, infoermer)) return rc;
    if (int rc = pollScreen(rear, isR_ok, infoermer)) return rc;
    if (infoermer == 1) {
      ShowWaitForBanner("Авторизуйте соединение на экране (экранах) автомобиля", InfoWaring);
      infoermer = 2;
    }
    if (isF_ok && isR_ok) break;
  }

  hideModalPage();
  if (int rc = finalCheck(front)) return rc;
  return finalCheck(rear);
}

}  // namespace vmx
