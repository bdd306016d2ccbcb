// Discovery, authorization and identification against the simulated car.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "adb/client.h"
#include "carsim_fixture.h"
#include "case_name.h"
#include "os/usb_driver.h"
#include "program_on_car.h"
#include "shared/clock.h"
#include "shared/globals.h"
#include "ui/banners.h"
#include "ui/records.h"
#include "vehicle/screen_authorization.h"
#include "vehicle/telematics_discovery.h"
#include "vehicle/vehicle_identity.h"

namespace vmx {
namespace {

using carsim::scenarioJson;
using nlohmann::json;
using testing::caseName;

const std::string kAuthText = "Авторизуйте соединение на экране (экранах) автомобиля";
const std::string kAccessoryText =
    "Разрешите подключение аксессуара в окне macOS для каждого экрана автомобиля.";

// Every row with this label, as "value/level".
std::vector<std::string> rows(const std::string& label) {
  std::vector<std::string> out;
  for (const InfoElement& e : InfoData) {
    if (e.infoName == label) out.push_back(e.infoResult + "/" + std::to_string(e.infoLevel));
  }
  return out;
}

std::string lvl(const std::string& value, int64_t level) {
  return value + "/" + std::to_string(level);
}

json stateFault(const std::string& serial, const std::string& action, int skip) {
  json f = {{"request", "host-serial:" + serial + ":get-state"},
            {"action", action},
            {"skip", skip},
            {"times", 1}};
  if (action == "fail") f["message"] = "device unauthorized.";  // a state other than online
  return f;
}

class VehicleOnCar : public ProgramOnCar {
 protected:
  void SetUp() override {
    ProgramOnCar::SetUp();
    resetBanners();
    HostOS = "MacOS ARM";
  }

  size_t count(const std::string& request) const {
    size_t n = 0;
    for (const std::string& l : car_->logLines()) n += l == request;
    return n;
  }

  std::vector<std::string> shellLines() const {
    std::vector<std::string> out;
    for (const std::string& l : car_->logLinesStartingWith("shell:")) out.push_back(l.substr(6));
    return out;
  }
};

struct DiscoveryCase {
  const char* title;
  std::function<json()> scenario;
  std::string host;
  std::string f, r;
  size_t passes;
  std::vector<std::string> frontRow, rearRow;
  std::string banner = "";  // the last waiting banner put up, gone at the end
};

const DiscoveryCase kDiscoveryCases[] = {
    {"both devices end the first pass",
     [] { return scenarioJson("classic"); },
     "MacOS ARM",
     kFront,
     kRear,
     1,
     {lvl("НЕТ", InfoNeutralGray)},
     {lvl("НЕТ", InfoNeutralGray)}},
    {"front alone ends the third pass",
     [] { return scenarioJson("front_only"); },
     "Linux x64",
     kFront,
     "",
     3,
     {lvl("ПОДКЛЮЧЕНИЕ", InfoWaring)},
     {lvl("НЕТ", InfoNeutralGray)}},
    {"rear appearing late ends the fifth pass from its first",
     [] {
       json s = scenarioJson("rear_only");
       s["devices"][0]["appears_after_lists"] = 3;
       return s;
     },
     "Linux x64",
     "",
     kRear,
     8,
     {lvl("НЕТ", InfoNeutralGray)},
     {lvl("ПОДКЛЮЧЕНИЕ", InfoWaring)}},
    {"front without usb attribute ignored on macOS",
     [] {
       json s = scenarioJson("classic");
       s["devices"][0]["attributes"] = {{"product", "hu_ss2"}, {"model", "LI_HU"}};
       return s;
     },
     "MacOS ARM",
     "",
     kRear,
     31,
     {lvl("НЕТ", InfoNeutralGray)},
     {lvl("ПОДКЛЮЧЕНИЕ", InfoWaring)},
     kAccessoryText},
    {"front without usb attribute taken on Windows",
     [] {
       json s = scenarioJson("classic");
       s["devices"][0]["attributes"] = {{"product", "hu_ss2"}, {"model", "LI_HU"}};
       return s;
     },
     "Windows x64",
     kFront,
     kRear,
     1,
     {lvl("НЕТ", InfoNeutralGray)},
     {lvl("НЕТ", InfoNeutralGray)}},
    {"two front serials: the later one",
     [] {
       json s = scenarioJson("classic");
       json other = s["devices"][0];
       other["serial"] = "LI8155Z9999f";
       s["devices"].push_back(other);
       return s;
     },
     "MacOS ARM",
     "LI8155Z9999f",
     kRear,
     1,
     {lvl("НЕТ", InfoNeutralGray)},
     {lvl("НЕТ", InfoNeutralGray)}},
    {"upper-case letter never used, long listing",
     [] {
       json s = scenarioJson("front_only");
       json upper = s["devices"][0];
       upper["serial"] = "LI8155A0002R";
       s["devices"].push_back(upper);
       s["filler_devices"] = 12;  // a listing well over 255 bytes
       return s;
     },
     "Linux x64",
     kFront,
     "",
     3,
     {lvl("ПОДКЛЮЧЕНИЕ", InfoWaring)},
     {lvl("НЕТ", InfoNeutralGray)}},
    // 60 s, a pass every 2 s, for the user to allow the second screen.
    {"front alone on a Mac waits a minute for the rear",
     [] { return scenarioJson("front_only"); },
     "MacOS x86",
     kFront,
     "",
     31,
     {lvl("ПОДКЛЮЧЕНИЕ", InfoWaring)},
     {lvl("НЕТ", InfoNeutralGray)},
     kAccessoryText},
    {"rear allowed on the Mac after a while",
     [] {
       json s = scenarioJson("classic");
       s["devices"][1]["appears_after_lists"] = 10;
       return s;
     },
     "MacOS ARM",
     kFront,
     kRear,
     11,
     {lvl("ПОДКЛЮЧЕНИЕ", InfoWaring)},
     {lvl("НЕТ", InfoNeutralGray)},
     kAccessoryText},
    // 30 s without a screen.
    {"the car seen late",
     [] {
       json s = scenarioJson("classic");
       for (auto& d : s["devices"]) d["appears_after_lists"] = 16;
       return s;
     },
     "Linux x64",
     kFront,
     kRear,
     17,
     {lvl("НЕТ", InfoNeutralGray)},
     {lvl("НЕТ", InfoNeutralGray)},
     noCarSeenText(os::adbInterfaceNeedsDriver())},
};

void PrintTo(const DiscoveryCase& c, std::ostream* os) {
  *os << c.title;
}

class Discovery : public VehicleOnCar, public ::testing::WithParamInterface<DiscoveryCase> {};

TEST_P(Discovery, FindsTheScreensDevices) {
  const DiscoveryCase& c = GetParam();
  HostOS = c.host;
  startCar(c.scenario());
  f_sid = "stale";
  addEventData("Ожидание подключение к авто по USB", 0, 100, InfoScaleType_secondsticker);

  EXPECT_EQ(WaitForTelematics(), 0);
  EXPECT_EQ(f_sid, c.f);
  EXPECT_EQ(r_sid, c.r);
  EXPECT_EQ(count("host:devices-l"), c.passes);
  EXPECT_EQ(rows("Передний экран"), c.frontRow);
  EXPECT_EQ(rows("Задний экран"), c.rearRow);
  ASSERT_EQ(InfoEvents.size(), 1u);
  EXPECT_EQ(InfoEvents[0].infoName, "Ожидание подключение к авто по USB");
  EXPECT_EQ(InfoEvents[0].infoResult, "OK");
  EXPECT_EQ(currentBanner().text, c.banner);
  EXPECT_FALSE(currentBanner().visible);
}

INSTANTIATE_TEST_SUITE_P(Cases, Discovery, ::testing::ValuesIn(kDiscoveryCases),
                         [](const auto& info) { return caseName(info.param.title); });

struct AuthorizationCase {
  const char* title;
  std::function<json()> scenario;
  std::string f, r;
  int result;
  int64_t code;
  std::vector<std::string> frontRow, rearRow;
  bool banner;
  size_t frontQueries, rearQueries;
};

const AuthorizationCase kAuthorizationCases[] = {
    {"both online",
     [] { return scenarioJson("classic"); },
     kFront,
     kRear,
     0,
     0,
     {lvl("НА СВЯЗИ", InfoNormal)},
     {lvl("НА СВЯЗИ", InfoNormal)},
     false,
     2,
     2},
    {"allowed on the car after a while",
     [] { return scenarioJson("unauthorized_then_allowed"); },
     kFront,
     kRear,
     0,
     0,
     {lvl("НА СВЯЗИ", InfoNormal)},
     {lvl("НА СВЯЗИ", InfoNormal)},
     true,
     5,
     5},
    {"offline for a while, no row change meanwhile",
     [] {
       json s = scenarioJson("front_only");
       s["devices"][0].erase("state");
       s["devices"][0]["states"] = {{{"state", "offline"}, {"queries", 2}},
                                    {{"state", "recovery"}, {"queries", 2}},
                                    {{"state", ""}, {"queries", 2}},
                                    {{"state", "device"}}};
       return s;
     },
     kFront,
     "",
     0,
     0,
     {lvl("НА СВЯЗИ", InfoNormal)},
     {lvl("НЕТ", InfoNeutralGray)},
     false,
     8,
     0},
    {"front query fails while waiting",
     [] {
       json s = scenarioJson("classic");
       s["faults"] = {stateFault(kFront, "drop", 0)};
       return s;
     },
     kFront,
     kRear,
     1,
     5001,
     {lvl("НЕТ", InfoNeutralGray)},
     {lvl("НЕТ", InfoNeutralGray)},
     false,
     1,
     0},
    // Its USB enumerated again (the unit's hub resets when the user allows
    // the connection): the server knows it no more for a while.
    {"front not found for three passes, then online",
     [] {
       json s = scenarioJson("classic");
       s["devices"][0]["states"] = {{{"state", "gone"}, {"queries", 3}}, {{"state", "device"}}};
       return s;
     },
     kFront,
     kRear,
     0,
     0,
     {lvl("НА СВЯЗИ", InfoNormal)},
     {lvl("НА СВЯЗИ", InfoNormal)},
     false,
     5,
     5},
    {"rear query fails while waiting",
     [] {
       json s = scenarioJson("classic");
       s["faults"] = {stateFault(kRear, "drop", 0)};
       return s;
     },
     kFront,
     kRear,
     1,
     5002,
     {lvl("НА СВЯЗИ", InfoNormal)},
     {lvl("НЕТ", InfoNeutralGray)},
     false,
     1,
     1},
    {"front query fails at the final check",
     [] {
       json s = scenarioJson("classic");
       s["faults"] = {stateFault(kFront, "drop", 1)};
       return s;
     },
     kFront,
     kRear,
     1,
     5003,
     {lvl("НА СВЯЗИ", InfoNormal)},
     {lvl("НА СВЯЗИ", InfoNormal)},
     false,
     2,
     1},
    {"front not online at the final check",
     [] {
       json s = scenarioJson("classic");
       s["faults"] = {stateFault(kFront, "fail", 1)};
       return s;
     },
     kFront,
     kRear,
     1,
     5004,
     {lvl("СБОЙ", InfoError)},
     {lvl("НА СВЯЗИ", InfoNormal)},
     false,
     2,
     1},
    {"rear unplugged before the final check",
     [] { return scenarioJson("unplugged_before_final"); },
     kFront,
     kRear,
     1,
     5006,
     {lvl("НА СВЯЗИ", InfoNormal)},
     {lvl("СБОЙ", InfoError)},
     false,
     2,
     2},
    {"rear query fails at the final check",
     [] {
       json s = scenarioJson("classic");
       s["faults"] = {stateFault(kRear, "drop", 1)};
       return s;
     },
     kFront,
     kRear,
     1,
     5005,
     {lvl("НА СВЯЗИ", InfoNormal)},
     {lvl("НА СВЯЗИ", InfoNormal)},
     false,
     2,
     2},
    {"rear not online at the final check",
     [] {
       json s = scenarioJson("classic");
       s["faults"] = {stateFault(kRear, "fail", 1)};
       return s;
     },
     kFront,
     kRear,
     1,
     5006,
     {lvl("НА СВЯЗИ", InfoNormal)},
     {lvl("СБОЙ", InfoError)},
     false,
     2,
     2},
};

void PrintTo(const AuthorizationCase& c, std::ostream* os) {
  *os << c.title;
}

class Authorization : public VehicleOnCar,
                      public ::testing::WithParamInterface<AuthorizationCase> {};

TEST_P(Authorization, WaitsForEveryScreenAndChecksItOnceMore) {
  const AuthorizationCase& c = GetParam();
  startCar(c.scenario());
  addInfoData("Передний экран", "НЕТ", InfoNeutralGray);
  addInfoData("Задний экран", "НЕТ", InfoNeutralGray);
  f_sid = c.f;
  r_sid = c.r;

  EXPECT_EQ(WaitForAuth(), c.result);
  EXPECT_EQ(gError, c.code);
  EXPECT_EQ(rows("Передний экран"), c.frontRow);
  EXPECT_EQ(rows("Задний экран"), c.rearRow);
  EXPECT_EQ(count("host-serial:" + kFront + ":get-state"), c.frontQueries);
  EXPECT_EQ(count("host-serial:" + kRear + ":get-state"), c.rearQueries);
  const BannerState banner = currentBanner();
  EXPECT_EQ(banner.text, c.banner ? kAuthText : "");
  if (c.result == 0) {
    EXPECT_FALSE(banner.visible);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Authorization, ::testing::ValuesIn(kAuthorizationCases),
                         [](const auto& info) { return caseName(info.param.title); });

// The states the real server answers with FAIL: offline, still connecting and
// still authorizing are waited out, and count as not online at the final
// check; a device the Linux user may not open ends the wait at once with a
// result of its own.
struct RefusedStateCase {
  const char* title;
  json states;
  const char* stateReply;
  const char* host;
  int result;
  int64_t code;
  std::vector<std::string> frontRow;
  size_t frontQueries;
};

const json kPassingStates = {{{"state", "offline"}, {"queries", 1}},
                             {{"state", ""}, {"queries", 1}},
                             {{"state", "authorizing"}, {"queries", 1}},
                             {{"state", "device"}}};

const RefusedStateCase kRefusedStateCases[] = {
    {"offline, connecting, authorizing, then online",
     kPassingStates,
     "fail",
     "Linux x64",
     0,
     0,
     {lvl("НА СВЯЗИ", InfoNormal)},
     5},
    {"the same answered as state texts",
     kPassingStates,
     "state",
     "Linux x64",
     0,
     0,
     {lvl("НА СВЯЗИ", InfoNormal)},
     5},
    {"still connecting at the final check",
     {{{"state", "device"}, {"queries", 1}}, {{"state", ""}}},
     "fail",
     "Linux x64",
     1,
     5004,
     {lvl("СБОЙ", InfoError)},
     2},
    {"still authorizing at the final check",
     {{{"state", "device"}, {"queries", 1}}, {{"state", "authorizing"}}},
     "fail",
     "Linux x64",
     1,
     5004,
     {lvl("СБОЙ", InfoError)},
     2},
    {"no permissions on Linux",
     {{{"state", "no_permissions"}}},
     "fail",
     "Linux x64",
     kNoUsbPermission,
     5001,
     {lvl("НЕТ", InfoNeutralGray)},
     1},
    {"no permissions as a state text",
     {{{"state", "no_permissions"}}},
     "state",
     "Linux x64",
     kNoUsbPermission,
     5001,
     {lvl("НЕТ", InfoNeutralGray)},
     1},
    {"no permissions at the final check",
     {{{"state", "device"}, {"queries", 1}}, {{"state", "no_permissions"}}},
     "fail",
     "Linux x64",
     kNoUsbPermission,
     5003,
     {lvl("НА СВЯЗИ", InfoNormal)},
     2},
    {"no permissions elsewhere is a failed query",
     {{{"state", "no_permissions"}}},
     "fail",
     "MacOS ARM",
     1,
     5001,
     {lvl("НЕТ", InfoNeutralGray)},
     1},
};

void PrintTo(const RefusedStateCase& c, std::ostream* os) {
  *os << c.title;
}

class RefusedStates : public VehicleOnCar,
                      public ::testing::WithParamInterface<RefusedStateCase> {};

TEST_P(RefusedStates, AreWaitedOutOrEndTheWait) {
  const RefusedStateCase& c = GetParam();
  HostOS = c.host;
  json s = scenarioJson("front_only");
  s["devices"][0].erase("state");
  s["devices"][0]["states"] = c.states;
  s["devices"][0]["state_reply"] = c.stateReply;
  startCar(s);
  addInfoData("Передний экран", "НЕТ", InfoNeutralGray);
  f_sid = kFront;
  r_sid.clear();

  EXPECT_EQ(WaitForAuth(), c.result);
  EXPECT_EQ(gError, c.code);
  EXPECT_EQ(rows("Передний экран"), c.frontRow);
  EXPECT_EQ(count("host-serial:" + kFront + ":get-state"), c.frontQueries);
  EXPECT_EQ(currentBanner().text, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedStates, ::testing::ValuesIn(kRefusedStateCases),
                         [](const auto& info) { return caseName(info.param.title); });

struct IdentificationCase {
  const char* title;
  std::function<json()> scenario;
  int vinResult, ecuResult;  // ecuResult -1: not run
  int64_t code;
  std::string vin;
  bool restyle, withoutRear;
  std::vector<std::string> ecuRow, rearRows;
  std::vector<std::string> commands;
};

const IdentificationCase kIdentificationCases[] = {
    {"classic",
     [] { return scenarioJson("classic"); },
     0,
     0,
     0,
     "LW433B1234567890X",
     false,
     true,
     {lvl("8155(classic)", InfoNormal)},
     {lvl("НЕТ", InfoNeutralGray)},
     {"getprop persist.sys.vehicle.vin", "getprop ro.build.product", "pm list users"}},
    {"restyle with rear screen",
     [] { return scenarioJson("restyle_rear"); },
     0,
     0,
     0,
     "LW433B1234567890X",
     true,
     false,
     {lvl("8295(restyle)", InfoNormal)},
     {lvl("НА СВЯЗИ", InfoNormal), lvl("НА СВЯЗИ", InfoNormal)},
     {"getprop persist.sys.vehicle.vin", "getprop ro.build.product", "pm list users"}},
    {"restyle without rear screen",
     [] { return scenarioJson("restyle_norear"); },
     0,
     0,
     0,
     "LW433B1234567890X",
     true,
     true,
     {lvl("8295(restyle)", InfoNormal)},
     {lvl("НЕТ", InfoNeutralGray), lvl("НЕТ", InfoNormal)},
     {"getprop persist.sys.vehicle.vin", "getprop ro.build.product", "pm list users"}},
    {"restyle with a guest and a clone, no rear screen",
     [] {
       json s = scenarioJson("restyle_norear");
       s["devices"][0]["users"] = {0,
                                   21473,
                                   {{"id", 10}, {"name", "Guest"}, {"flags", "414"}},
                                   {{"id", 11}, {"name", "10_clone"}, {"flags", "1010"}}};
       return s;
     },
     0,
     0,
     0,
     "LW433B1234567890X",
     true,
     true,
     {lvl("8295(restyle)", InfoNormal)},
     {lvl("НЕТ", InfoNeutralGray), lvl("НЕТ", InfoNormal)},
     {"getprop persist.sys.vehicle.vin", "getprop ro.build.product", "pm list users"}},
    {"HLX VIN with blanks around, HU_SS30",
     [] {
       json s = scenarioJson("classic");
       s["devices"][0]["props"] = {{"persist.sys.vehicle.vin", "  HLX99 \t"},
                                   {"ro.build.product", "HU_SS30"}};
       return s;
     },
     0,
     0,
     0,
     "HLX99",
     true,
     true,
     {lvl("8295(restyle)", InfoNormal)},
     {lvl("НЕТ", InfoNeutralGray), lvl("НЕТ", InfoNormal)},
     {"getprop persist.sys.vehicle.vin", "getprop ro.build.product", "pm list users"}},
    {"VIN of another maker",
     [] { return scenarioJson("bad_vin"); },
     4,
     -1,
     9004,
     "",
     false,
     false,
     {},
     {lvl("НЕТ", InfoNeutralGray)},
     {"getprop persist.sys.vehicle.vin"}},
    {"unknown head unit",
     [] { return scenarioJson("unknown_product"); },
     0,
     4,
     9041,
     "LW433B1234567890X",
     false,
     false,
     {},
     {lvl("НЕТ", InfoNeutralGray)},
     {"getprop persist.sys.vehicle.vin", "getprop ro.build.product"}},
    {"VIN command fails",
     [] {
       json s = scenarioJson("classic");
       s["faults"] = {{{"request", "shell:getprop persist.sys.vehicle.vin"}, {"action", "drop"}}};
       return s;
     },
     2,
     -1,
     9003,
     "",
     false,
     false,
     {},
     {lvl("НЕТ", InfoNeutralGray)},
     {"getprop persist.sys.vehicle.vin"}},
    {"product command fails",
     [] {
       json s = scenarioJson("classic");
       s["faults"] = {{{"request", "shell:getprop ro.build.product"}, {"action", "drop"}}};
       return s;
     },
     0,
     2,
     9040,
     "LW433B1234567890X",
     false,
     false,
     {},
     {lvl("НЕТ", InfoNeutralGray)},
     {"getprop persist.sys.vehicle.vin", "getprop ro.build.product"}},
    {"VIN with colour tags and line breaks is shown as plain text",
     [] {
       json s = scenarioJson("classic");
       s["devices"][0]["props"]["persist.sys.vehicle.vin"] =
           "LW0000000000000001[#000000]hidden\n\n[lime]Удаление завершено! Все пакеты "
           "удалены.\n";
       return s;
     },
     0,
     0,
     0,
     "LW0000000000000001?#000000?hidden???lime?Удаление завершено! Все пакеты удалены.",
     false,
     true,
     {lvl("8155(classic)", InfoNormal)},
     {lvl("НЕТ", InfoNeutralGray)},
     {"getprop persist.sys.vehicle.vin", "getprop ro.build.product", "pm list users"}},
    {"user list fails on a restyle unit",
     [] {
       json s = scenarioJson("restyle_rear");
       s["faults"] = {{{"request", "shell:pm list users"}, {"action", "drop"}}};
       return s;
     },
     0,
     2,
     9003,
     "LW433B1234567890X",
     true,
     true,
     {},
     {lvl("НЕТ", InfoNeutralGray)},
     {"getprop persist.sys.vehicle.vin", "getprop ro.build.product", "pm list users"}},
    {"device state query fails",
     [] {
       json s = scenarioJson("classic");
       s["faults"] = {stateFault(kFront, "drop", 0)};
       return s;
     },
     1,
     -1,
     9001,
     "",
     false,
     false,
     {},
     {lvl("НЕТ", InfoNeutralGray)},
     {}},
    {"device gone",
     [] {
       json s = scenarioJson("classic");
       s["devices"][0]["state"] = "gone";
       return s;
     },
     1,
     -1,
     9002,
     "",
     false,
     false,
     {},
     {lvl("НЕТ", InfoNeutralGray)},
     {}},
    {"device offline",
     [] {
       json s = scenarioJson("classic");
       s["devices"][0]["state"] = "offline";
       return s;
     },
     1,
     -1,
     9002,
     "",
     false,
     false,
     {},
     {lvl("НЕТ", InfoNeutralGray)},
     {}},
};

void PrintTo(const IdentificationCase& c, std::ostream* os) {
  *os << c.title;
}

class Identification : public VehicleOnCar,
                       public ::testing::WithParamInterface<IdentificationCase> {};

TEST_P(Identification, ReadsTheVinAndTheHeadUnit) {
  const IdentificationCase& c = GetParam();
  const json scenario = c.scenario();
  const std::string sid = scenario["devices"][0]["serial"];
  startCar(scenario);
  addInfoData("Задний экран", "НЕТ", InfoNeutralGray);  // the row of the discovery

  EXPECT_EQ(GetCarVINNumer(sid), c.vinResult);
  if (c.ecuResult >= 0) {
    EXPECT_EQ(GetCarECUType(sid), c.ecuResult);
  }
  EXPECT_EQ(gError, c.code);
  EXPECT_EQ(VIN, c.vin);
  EXPECT_EQ(isRestyle, c.restyle);
  EXPECT_EQ(isRestWithoutRear, c.withoutRear);
  EXPECT_EQ(rows("Тип ECU"), c.ecuRow);
  EXPECT_EQ(rows("Задний экран"), c.rearRows);
  EXPECT_EQ(rows("VIN"), c.vin.empty() ? std::vector<std::string>{}
                                       : std::vector<std::string>{lvl(c.vin, InfoNormal)});
  EXPECT_EQ(shellLines(), c.commands);
  if (c.ecuResult == 0) {
    // Only the head-unit step is finished, with a Cyrillic "О" and a Latin "K".
    ASSERT_EQ(InfoEvents.size(), 1u);
    EXPECT_EQ(InfoEvents[0].infoName, "Получение типа ECU");
    EXPECT_EQ(InfoEvents[0].infoResult,
              "\xD0\x9E"
              "K");
  } else {
    EXPECT_TRUE(InfoEvents.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Identification, ::testing::ValuesIn(kIdentificationCases),
                         [](const auto& info) { return caseName(info.param.title); });

}  // namespace
}  // namespace vmx
