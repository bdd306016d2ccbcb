#include "vehicle/screen_authorization.h"

#include <chrono>
#include <string>

#include "adb/client.h"
#include "shared/clock.h"
#include "shared/globals.h"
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

// One device in one pass: false on a failed query. `ok` turns true once online.
bool pollScreen(const Screen& s, bool& ok, int& infoermer) {
  if (s.sid.empty()) {
    ok = true;
    return true;
  }
  adb::Result<adb::DeviceState> state = queryState(s.sid);
  if (!state.ok()) {
    gError = s.waitFailure;
    return false;
  }
  if (*state.value == adb::DeviceState::unauthorized) {
    changeInfoData(s.row, "АВТОРИЗАЦИЯ", InfoError);
    if (infoermer == 0) infoermer = 1;
  } else if (*state.value == adb::DeviceState::online) {
    changeInfoData(s.row, "НА СВЯЗИ", InfoNormal);
    ok = true;
  }
  return true;
}

bool finalCheck(const Screen& s) {
  if (s.sid.empty()) return true;
  adb::Result<adb::DeviceState> state = queryState(s.sid);
  if (!state.ok()) {
    gError = s.checkFailure;
    return false;
  }
  if (*state.value != adb::DeviceState::online) {
    changeInfoData(s.row, "СБОЙ", InfoError);
    gError = s.notOnline;
    return false;
  }
  return true;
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
    if (!pollScreen(front, isF_ok, infoermer)) return 1;
    if (!pollScreen(rear, isR_ok, infoermer)) return 1;
    if (infoermer == 1) {
      ShowWaitForBanner("Авторизуйте соединение на экране (экранах) автомобиля", InfoWaring);
      infoermer = 2;
    }
    if (isF_ok && isR_ok) break;
  }

  hideModalPage();
  if (!finalCheck(front)) return 1;
  if (!finalCheck(rear)) return 1;
  return 0;
}

}  // namespace vmx
