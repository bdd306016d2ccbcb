// processWithInstallation against the simulated car: what it removes, what it
// leaves, what it enables, what it tells the user and which code it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "adb/client.h"
#include "carsim_fixture.h"
#include "case_name.h"
#include "program_on_car.h"
#include "removal/package_list.h"
#include "removal/playbook_stages.h"
#include "removal/process_with_installation.h"
#include "shared/clock.h"
#include "shared/globals.h"
#include "shared/text.h"
#include "term/modal.h"
#include "term/print.h"
#include "ui/records.h"
#include "vehicle/vehicle_identity.h"

namespace vmx {
namespace {

using carsim::scenarioJson;
using nlohmann::json;
using testing::caseName;

const std::string kStoreSig = "a1b2c3d4";

json* findPackage(json& scenario, const std::string& serial, const std::string& name) {
  for (json& d : scenario["devices"]) {
    if (d["serial"] != serial) continue;
    for (json& p : d["packages"]) {
      if (p["name"] == name) return &p;
    }
  }
  return nullptr;
}

void removePackage(json& scenario, const std::string& name) {
  for (json& d : scenario["devices"]) {
    auto& pk = d["packages"];
    pk.erase(std::remove_if(pk.begin(), pk.end(), [&](const json& p) { return p["name"] == name; }),
             pk.end());
  }
}

// (serial, shell line) of every shell request, in order.
using Commands = std::vector<std::pair<std::string, std::string>>;

Commands shellCommands(const carsim::CarFixture& car) {
  Commands out;
  std::string serial;
  for (const std::string& line : car.logLines()) {
    if (line.rfind("host:transport:", 0) == 0) serial = line.substr(15);
    if (line.rfind("shell:", 0) == 0) out.emplace_back(serial, line.substr(6));
  }
  return out;
}

Commands withPrefix(const Commands& all, const std::string& prefix) {
  Commands out;
  for (const auto& c : all) {
    if (c.second.rfind(prefix, 0) == 0) out.push_back(c);
  }
  return out;
}

// package name -> (signature, users) per serial.
using Packages = std::map<std::string, std::map<std::string, std::pair<std::string, json>>>;

Packages packagesOf(const json& state) {
  Packages out;
  for (const json& d : state["devices"]) {
    for (const json& p : d["packages"]) {
      out[d["serial"]][p["name"]] = {p["signature"], p["users"]};
    }
  }
  return out;
}

std::string infoValue(const std::string& label) {
  std::string value;
  for (const InfoElement& e : InfoData) {
    if (e.infoName == label) value = e.infoResult;
  }
  return value;
}

std::string eventResult(const std::string& name) {
  for (const InfoElement& e : InfoEvents) {
    if (e.infoName == name) return e.infoResult;
  }
  return "<none>";
}

bool anyEventStartsWith(const std::string& prefix, const std::string& result) {
  for (const InfoElement& e : InfoEvents) {
    if (e.infoName.rfind(prefix, 0) == 0 && e.infoResult == result) return true;
  }
  return false;
}

// The state query that comes after `skip` others answers "unauthorized" once
// (a state other than online), while the device's transports keep working.
json unauthorizedQuery(const std::string& serial, int skip) {
  return {{"request", "host-serial:" + serial + ":get-state"},
          {"action", "fail"},
          {"message", "device unauthorized."},
          {"skip", skip},
          {"times", 1}};
}

// A state query that breaks off without an answer: the query itself fails.
json droppedQuery(const std::string& serial, int skip) {
  return {{"request", "host-serial:" + serial + ":get-state"},
          {"action", "drop"},
          {"skip", skip},
          {"times", 1}};
}

const char* const kPassengerListing = "pm list packages --user 21473";

// A listing reply of `lines` short package lines (11 bytes each), made by the car.
json flood(long lines) {
  return {{"text", "package:x!\n"}, {"repeat", lines}};
}

#ifdef __linux__
constexpr bool kLinux = true;
#else
constexpr bool kLinux = false;
#endif

// The peak resident memory of this process since the last resetPeakMemory, in
// bytes; 0 where the kernel does not tell.
size_t peakMemory() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

bool resetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return peakMemory() > 0;
}

// A change to the classic car, and how the run on it ends.
struct FailureCase {
  const char* title;
  std::function<void(json&)> change;
  int result;
  int64_t code;
  std::string event;  // finished event, or "" for none
  std::string eventResult;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.title;
}

class RemovalOnCar : public ProgramOnCar {
 protected:
  // Starts the car, points the program's client at it and notes its packages.
  void startCar(const json& scenario) {
    ProgramOnCar::startCar(scenario);
    if (HasFatalFailure()) return;
    // The server writes its first state just after it starts listening.
    json state;
    for (int i = 0; i < 200 && !state.is_object(); ++i) {
      state = car_->state();
      if (!state.is_object()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(state.is_object());
    before_ = packagesOf(state);
  }

  // The classic car, changed so, with both its screens found.
  void startClassic(const std::function<void(json&)>& change) {
    json scenario = scenarioJson("classic");
    change(scenario);
    startCar(scenario);
    f_sid = kFront;
    r_sid = kRear;
  }

  // A run on the changed classic car ends with the case's result, code and event.
  void runFailing(const FailureCase& c) {
    startClassic(c.change);
    EXPECT_EQ(processWithInstallation(), c.result);
    EXPECT_EQ(gError, c.code);
    if (!c.event.empty()) {
      EXPECT_EQ(eventResult(c.event), c.eventResult);
    }
  }

  // Nothing signed otherwise was touched, and no removal request ever named
  // a package signed otherwise, whatever the car answered.
  void expectNothingElseTouched() {
    const Packages after = packagesOf(car_->state());
    for (const auto& [serial, pkgs] : before_) {
      for (const auto& [name, was] : pkgs) {
        if (was.first != kStoreSig) {
          EXPECT_EQ(after.at(serial).at(name).second, was.second) << name;
        }
      }
    }
    for (const auto& [serial, line] : withPrefix(shellCommands(*car_), "pm uninstall ")) {
      const std::string name = line.substr(line.rfind(' ') + 1);
      EXPECT_EQ(before_.at(serial).at(name).first, kStoreSig) << line;
    }
  }

  // And every store-signed package is gone for every user, except `kept`.
  void expectOnlyStoreSignedRemoved(const std::set<std::string>& kept = {}) {
    expectNothingElseTouched();
    const Packages after = packagesOf(car_->state());
    for (const auto& [serial, pkgs] : before_) {
      for (const auto& [name, was] : pkgs) {
        if (was.first != kStoreSig || kept.count(name)) continue;
        EXPECT_TRUE(after.at(serial).at(name).second.empty()) << serial << " " << name;
      }
    }
  }

  bool enabled(const std::string& serial, const std::string& package) {
    const json state = car_->state();
    for (const json& d : state["devices"]) {
      if (d["serial"] != serial) continue;
      for (const json& p : d["packages"]) {
        if (p["name"] == package) return p["enabled"].get<bool>();
      }
    }
    return false;
  }

  Packages before_;
};

struct CarCase {
  const char* title;
  const char* scenario;
  bool restyle, withoutRear;
  std::string f, r;
  std::vector<std::pair<std::string, std::string>> launchers;  // (serial, package) enabled
  std::string firstRemoval;  // the pass walks the screens from the last
};

const CarCase kCarCases[] = {
    {"classic, both devices",
     "classic",
     false,
     true,
     kFront,
     kRear,
     {{kFront, "com.lixiang.psglauncher"}, {kRear, "com.lixiang.psglauncher"}},
     "Удаление пакета: com.velmorix.marketry с заднего экрана "},
    {"classic, rear only",
     "rear_only",
     false,
     true,
     "",
     kRear,
     {{kRear, "com.lixiang.psglauncher"}},
     "Удаление пакета: com.velmorix.marketry с заднего экрана "},
    {"classic, front only",
     "front_only",
     false,
     true,
     kFront,
     "",
     {{kFront, "com.lixiang.psglauncher"}},
     "Удаление пакета: com.velmorix.liauto.helpwing с  пассажирского экрана "},
    {"restyle with rear screen",
     "restyle_rear",
     true,
     false,
     "LI8295B0001f",
     "",
     {{"LI8295B0001f", "com.lixiang.psglauncher"}, {"LI8295B0001f", "com.lixiang.newlauncher"}},
     "Удаление пакета: com.velmorix.liauto.helpwing с заднего экрана "},
    {"restyle without rear screen",
     "restyle_norear",
     true,
     true,
     "LI8295B0002f",
     "",
     {{"LI8295B0002f", "com.lixiang.psglauncher"}, {"LI8295B0002f", "com.lixiang.newlauncher"}},
     "Удаление пакета: com.velmorix.liauto.helpwing с  пассажирского экрана "},
};

void PrintTo(const CarCase& c, std::ostream* os) {
  *os << c.title;
}

class CleanRun : public RemovalOnCar, public ::testing::WithParamInterface<CarCase> {};

TEST_P(CleanRun, RemovesExactlyTheStoreSignedPackagesAndEnablesTheLaunchers) {
  const CarCase& c = GetParam();
  startCar(scenarioJson(c.scenario));
  isRestyle = c.restyle;
  isRestWithoutRear = c.withoutRear;
  f_sid = c.f;
  r_sid = c.r;

  EXPECT_EQ(processWithInstallation(), 0);
  EXPECT_EQ(gError, 0);
  EXPECT_EQ(masterSign, kStoreSig);
  EXPECT_EQ(storePackagesNotRemoved(), 0);
  EXPECT_EQ(launchersNotEnabled(), 0);
  expectOnlyStoreSignedRemoved();

  const Commands all = shellCommands(*car_);
  const Commands enables = withPrefix(all, "pm enable ");
  ASSERT_EQ(enables.size(), c.launchers.size());
  for (size_t k = 0; k < enables.size(); ++k) {
    EXPECT_EQ(enables[k].first, c.launchers[k].first);
    EXPECT_EQ(enables[k].second, "pm enable --user 0 " + c.launchers[k].second);
    EXPECT_TRUE(enabled(c.launchers[k].first, c.launchers[k].second));
  }
  // Every listed package is dumped once per screen; every dump is read.
  const int total = std::stoi(infoValue("Всего пакетов"));
  EXPECT_EQ(static_cast<int>(withPrefix(all, "dumpsys package ").size()), total + 1);
  EXPECT_EQ(infoValue("Обработано"), std::to_string(total));
  EXPECT_EQ(infoValue("Магазин"), "OK");

  ASSERT_FALSE(InfoEvents.empty());
  EXPECT_EQ(InfoEvents.back().infoName, "Восстановление штатного ланчера");
  EXPECT_EQ(InfoEvents.back().infoResult, "OK");
  EXPECT_EQ(eventResult("Работа с пакетами"), "OK");
  EXPECT_EQ(eventResult(c.firstRemoval), "OK");
  EXPECT_TRUE(OngoingEvent.infoName.empty());
}

INSTANTIATE_TEST_SUITE_P(Cars, CleanRun, ::testing::ValuesIn(kCarCases),
                         [](const auto& info) { return caseName(info.param.title); });

const FailureCase kInventoryFailures[] = {
    {"store app on no screen", [](json& s) { removePackage(s, "com.velmorix.marketry"); }, 5, 10101,
     "Магазин Velmorix на автомобиле не найден", "Ошибка"},
    {"store dump without signatures line",
     [](json& s) {
       for (auto serial : {kFront, kRear}) {
         (*findPackage(s, serial, "com.velmorix.marketry"))["signature_line"] = false;
       }
     },
     7, 10006, "Опрос приложения [com.velmorix.marketry] - сигнатура не найдена", "СБОЙ"},
    {"store dump without list opener",
     [](json& s) {
       (*findPackage(s, kFront, "com.velmorix.marketry"))["dump"] =
           "Packages:\n  Package [com.velmorix.marketry]\n    "
           "signatures=PackageSignatures{7b1c2d3 version:2}\n";
     },
     7, 31107, "Опрос приложения [com.velmorix.marketry] - сигнатура не найдена(p2)", "СБОЙ"},
    {"store signature of six bytes",
     [](json& s) { (*findPackage(s, kFront, "com.velmorix.marketry"))["signature"] = "a1b2c3"; }, 7,
     31108, "Опрос приложения [com.velmorix.marketry] - сигнатура не найдена(p3)", "СБОЙ"},
    {"store dump fails in transport",
     [](json& s) {
       s["faults"] = {
           {{"request", "shell:dumpsys package com.velmorix.marketry"}, {"action", "drop"}}};
     },
     2, 31005, "Опрос приложения [com.velmorix.marketry] at sig stage", "СБОЙ"},
    {"store device drops off before the dump",
     // The listings of F and P pass; the store query meets an unauthorized device.
     [](json& s) { s["faults"] = {unauthorizedQuery(kFront, 2)}; }, 1, 31004, "", ""},
    {"a screen's state query fails during the inventory",
     [](json& s) { s["faults"] = {droppedQuery(kRear, 0)}; }, 1, 6001, "", ""},
    // The server no longer knows it: not online, like any state but online.
    {"a screen's device gone during the inventory",
     [](json& s) { s["devices"][1]["state"] = "gone"; }, 1, 6002, "", ""},
    {"a screen's device offline during the inventory",
     [](json& s) { s["devices"][1]["state"] = "offline"; }, 1, 6002, "", ""},
    {"a listing fails in transport",
     [](json& s) {
       s["faults"] = {{{"request", "shell:pm list packages --user 21473"}, {"action", "drop"}}};
     },
     2, 6003, "", ""},
    // The device refuses the passenger user to the shell: its listing is
    // no empty screen, and the run stops before anything is judged.
    {"a listing the device refuses",
     [](json& s) {
       s["devices"][0]["shell_replies"] = {
           {kPassengerListing,
            "Exception occurred while executing 'list':\n"
            "java.lang.SecurityException: Shell does not have permission to access user 21473\n"
            "\tat com.android.server.am.UserController.handleIncomingUser("
            "UserController.java:2737)\n"}};
     },
     2, 6003, "", ""},
    {"a listing refused after some names",
     [](json& s) {
       s["devices"][1]["shell_replies"] = {
           {"pm list packages --user 0",
            "package:com.velmorix.marketry\npackage:com.lixiang.psglauncher\n"
            "Error: java.lang.SecurityException: Shell does not have permission to access user "
            "0\n"}};
     },
     2, 6003, "", ""},
    // A car that lists more than any screen holds fails its listing, as one
    // whose listing never came: names past the bound are not held.
    {"a listing one name past the bound",
     [](json& s) {
       s["devices"][0]["shell_replies"] = {{kPassengerListing, flood(20001)}};
     },
     2, 6003, "", ""},
    {"a listing of 64 MiB",
     [](json& s) {
       s["devices"][0]["shell_replies"] = {{kPassengerListing, flood(6100000)}};
     },
     2, 6003, "", ""},
};

class InventoryFailure : public RemovalOnCar, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InventoryFailure, EndsWithItsCodeAndChangesNothingOnTheCar) {
  const FailureCase& c = GetParam();
  runFailing(c);
  EXPECT_TRUE(masterSign.empty());
  // Nothing on the car changes when the inventory fails.
  EXPECT_TRUE(withPrefix(shellCommands(*car_), "pm uninstall").empty());
  EXPECT_TRUE(withPrefix(shellCommands(*car_), "pm enable").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, InventoryFailure, ::testing::ValuesIn(kInventoryFailures),
                         [](const auto& info) { return caseName(info.param.title); });

// A listing just within the bound is taken: every one of its names is a
// warning row, yet the process pane keeps a bounded tail of them. Then a
// screen that floods fails the run without the memory to hold its reply.
TEST_F(RemovalOnCar, AFloodingCarIsBoundedInRowsAndMemory) {
  startClassic([](json& s) {
    s["devices"][0]["shell_replies"] = {
        {kPassengerListing, {{"text", "package:x!\n"}, {"repeat", long(kMaxListedPackages) - 1}}}};
  });
  EXPECT_EQ(processWithInstallation(), 0);
  EXPECT_EQ(gError, 0);
  EXPECT_LT(InfoEvents.size(), 2 * kEventsKept);
  EXPECT_EQ(InfoEvents.back().infoName, "Восстановление штатного ланчера");
  EXPECT_TRUE(
      anyEventStartsWith("Опрос приложения (19998/19999)[x!] - недопустимое имя пакета", "WARN"));
  EXPECT_EQ(infoValue("Обработано"), infoValue("Всего пакетов"));
  expectNothingElseTouched();
  adbClient.reset();
  car_.reset();

  resetRunState();
  resetRecords();
  startClassic([](json& s) {
    s["devices"][0]["shell_replies"] = {{kPassengerListing, flood(6100000)}};
  });
  // Linux's /proc tells the peak; elsewhere the outcome alone is checked.
  const bool measured = kLinux;
  ASSERT_TRUE(!measured || resetPeakMemory()) << "no peak memory from the kernel";
  const size_t before = measured ? peakMemory() : 0;
  EXPECT_EQ(processWithInstallation(), 2);
  EXPECT_EQ(gError, 6003);
  // The reply is refused at 8 MiB; taken whole it held 64 MiB, and its
  // names several times that.
  if (measured) {
    EXPECT_LT(peakMemory() - before, size_t{48} << 20);
  }
}

TEST_F(RemovalOnCar, SupportAppSignedOtherwiseStopsThePass) {
  startClassic([](json& s) {
    (*findPackage(s, kFront, "com.velmorix.liauto.helpwing"))["signature"] = "deadbeef";
  });

  EXPECT_EQ(processWithInstallation(), 8);
  EXPECT_EQ(gError, 10009);
  // The passenger screen (walked before the main one) lists it at position 0.
  EXPECT_EQ(eventResult("Опрос приложения (0/43)[com.velmorix.liauto.helpwing] - сбой "
                        "кросc-проверки"),
            "СБОЙ");
  // The rear screen came first and stays cleaned; nothing of the front was removed.
  const Commands removals = withPrefix(shellCommands(*car_), "pm uninstall ");
  ASSERT_FALSE(removals.empty());
  for (const auto& r : removals) EXPECT_EQ(r.first, kRear);
  EXPECT_TRUE(car_->installedUsers(kRear, "com.velmorix.app.cinema").empty());
  EXPECT_EQ(car_->installedUsers(kFront, "com.velmorix.marketry"), std::vector<int>{0});
  EXPECT_TRUE(withPrefix(shellCommands(*car_), "pm enable").empty());
}

TEST_F(RemovalOnCar, RefusedRemovalIsAWarningAndThePassGoesOn) {
  startClassic([](json& s) {
    (*findPackage(s, kFront, "ru.example.navigator"))["uninstall_failure"] =
        "Failure [DELETE_FAILED_INTERNAL_ERROR]";
  });

  EXPECT_EQ(processWithInstallation(), 0);
  EXPECT_EQ(gError, 0);
  EXPECT_EQ(storePackagesNotRemoved(), 2);  // main and passenger user
  expectOnlyStoreSignedRemoved({"ru.example.navigator"});
  EXPECT_EQ(car_->installedUsers(kFront, "ru.example.navigator"), (std::vector<int>{0, 21473}));
  EXPECT_EQ(eventResult("Удаление пакета: ru.example.navigator с  главного экрана "), "WARN");
  EXPECT_EQ(eventResult("Удаление пакета: ru.example.navigator с  пассажирского экрана "), "WARN");
  EXPECT_EQ(eventResult("Удаление пакета: com.velmorix.marketry с  главного экрана "), "OK");
}

TEST_F(RemovalOnCar, LauncherTheCarDoesNotEnableIsAWarning) {
  json scenario = scenarioJson("restyle_norear");
  removePackage(scenario, "com.lixiang.newlauncher");  // "Error: Unknown package"
  startCar(scenario);
  isRestyle = true;
  isRestWithoutRear = true;
  f_sid = "LI8295B0002f";

  EXPECT_EQ(processWithInstallation(), 0);
  EXPECT_EQ(launchersNotEnabled(), 1);
  EXPECT_EQ(InfoEvents.back().infoName, "Восстановление штатного ланчера");
  EXPECT_EQ(InfoEvents.back().infoResult, "WARN");
  EXPECT_EQ(InfoEvents.back().infoLevel, InfoWaring);
}

const FailureCase kPassFailures[] = {
    {"front gone when the pass reaches it",
     // Listings of F and P and the store query: three state queries and
     // three transports; the pass's first query of the front then fails.
     [](json& s) { s["devices"][0]["gone_after_requests"] = 6; }, 1, 10004, "", ""},
    {"front's state query fails when the pass reaches it",
     [](json& s) { s["faults"] = {droppedQuery(kFront, 3)}; }, 1, 10003, "", ""},
    {"front unauthorized when the pass reaches it",
     [](json& s) { s["faults"] = {unauthorizedQuery(kFront, 3)}; }, 1, 10004, "", ""},
    {"a package dump fails in transport",
     [](json& s) {
       s["faults"] = {
           {{"request", "shell:dumpsys package com.thirdparty.kids"}, {"action", "drop"}}};
     },
     2, 10005, "Опрос приложения (3/24)[com.thirdparty.kids]", "СБОЙ"},
    {"a removal fails in transport",
     [](json& s) {
       s["faults"] = {{{"request", "shell:pm uninstall --user 0 com.velmorix.app.cinema"},
                       {"action", "drop"}}};
     },
     2, 10005, "Удаление приложения [com.velmorix.app.cinema]", "СБОЙ"},
    {"the launcher's device gone",
     [](json& s) {
       // Rear: listing (2), pass state query (1), 24 dumps, 2 removals.
       s["devices"][1]["gone_after_requests"] = 2 + 1 + 24 + 2;
     },
     1, 18002, "", ""},
    {"the launcher's device state query fails",
     // Rear: the inventory's and the pass's queries pass.
     [](json& s) { s["faults"] = {droppedQuery(kRear, 2)}; }, 1, 18001, "", ""},
    {"enabling the launcher fails in transport",
     [](json& s) {
       s["faults"] = {
           {{"request", "shell:pm enable --user 0 com.lixiang.psglauncher"}, {"action", "drop"}}};
     },
     2, 18003, "Восстановление штатного ланчера", "СБОЙ"},
};

class PassFailure : public RemovalOnCar, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PassFailure, EndsWithItsCodeAndTouchesNothingElse) {
  const FailureCase& c = GetParam();
  runFailing(c);
  expectNothingElseTouched();
}

INSTANTIATE_TEST_SUITE_P(Cases, PassFailure, ::testing::ValuesIn(kPassFailures),
                         [](const auto& info) { return caseName(info.param.title); });

TEST_F(RemovalOnCar, ProgressInPercentAndProcessedRow) {
  // One screen with 250 packages; three in a row have no readable signature.
  json scenario = scenarioJson("rear_only");
  for (const char* name : {"com.nosig.a", "com.nosig.b", "com.nosig.c"}) {
    scenario["devices"][0]["packages"].push_back({{"name", name}, {"signature_line", false}});
  }
  scenario["devices"][0]["system_packages"] = 250 - 7;
  startCar(scenario);
  r_sid = kRear;

  struct Shot {
    uint64_t progress;
    int processed;
  };
  std::vector<Shot> shots;  // the pass event at every redraw
  setRedrawRequester([&] {
    if (OngoingEvent.infoName == "Работа с пакетами") {
      shots.push_back({OngoingEvent.infoProgress, std::stoi(infoValue("Обработано"))});
    }
  });
  const int result = processWithInstallation();
  setRedrawRequester(nullptr);

  EXPECT_EQ(result, 0);
  EXPECT_EQ(infoValue("Всего пакетов"), "250");
  ASSERT_FALSE(shots.empty());
  std::vector<int> seen;
  for (const Shot& s : shots) {
    EXPECT_EQ(s.progress, static_cast<uint64_t>(s.processed) * 100 / 250) << s.processed;
    if (seen.empty() || seen.back() != s.processed) seen.push_back(s.processed);
  }
  // 1 % only at the third package; the three without signature leave the row
  // alone, and the next one counts them too.
  EXPECT_EQ(shots[1].progress, 0u);
  EXPECT_EQ(shots.back().progress, 100u);
  ASSERT_GE(seen.size(), 6u);
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 6), (std::vector<int>{0, 1, 2, 3, 4, 8}));
  EXPECT_EQ(seen.back(), 250);
  EXPECT_EQ(seen.size(), 250u - 3u + 1u);
  EXPECT_EQ(eventResult("Опрос приложения (5/250)[com.nosig.b] - сигнатура не найдена"), "WARN");
}

TEST_F(RemovalOnCar, InvalidPackageNamesNeverReachTheCar) {
  startClassic([](json& s) {
    for (const char* bad : {"com.evil;reboot", "-k", "com.x|sh", "$(reboot)"}) {
      s["devices"][1]["packages"].push_back({{"name", bad}, {"signature", kStoreSig}});
    }
  });

  EXPECT_EQ(processWithInstallation(), 0);
  for (const std::string& line : car_->logLines()) {
    EXPECT_EQ(line.find("evil"), std::string::npos) << line;
    EXPECT_EQ(line.find("reboot"), std::string::npos) << line;
    EXPECT_EQ(line.find("|sh"), std::string::npos) << line;
    EXPECT_EQ(line.find(" -k"), std::string::npos) << line;
  }
  EXPECT_EQ(car_->installedUsers(kRear, "com.evil;reboot"), std::vector<int>{0});
  EXPECT_TRUE(anyEventStartsWith("Опрос приложения (4/28)[com.evil;reboot] - ", "WARN"));
  EXPECT_TRUE(anyEventStartsWith("Опрос приложения (7/28)[$(reboot)] - ", "WARN"));
  // They count as processed: the last valid package brings the row to the total.
  EXPECT_EQ(infoValue("Обработано"), infoValue("Всего пакетов"));
}

// A VIN that carries colour tags and line breaks reaches the closing banner as
// plain text: the dialog draws every character of it in its own white, and
// the forged success line never gets a line of its own.
TEST_F(RemovalOnCar, CarTextInTheClosingBannerIsPlain) {
  startClassic([](json& s) {
    s["devices"][0]["props"]["persist.sys.vehicle.vin"] =
        "LW0000000000000001[#000000]hidden\n\n[lime]Удаление завершено! Все пакеты удалены.";
  });
  ASSERT_EQ(GetCarVINNumer(kFront), 0);

  term::Modal banner;
  banner.setText(closingMessage(true, true, false, false, VIN, 0, 0));
  banner.setBackgroundColor(term::colors::green);
  term::Screen screen(160, 48);
  banner.setRect(term::Rect{0, 0, 160, 48});
  banner.draw(screen);

  std::string drawn;
  for (int y = 0; y < screen.height(); ++y) {
    // The row inside the frame, without the blanks that centre it.
    std::string row = screen.rowText(y);
    const size_t left = row.find("│");
    const size_t right = row.rfind("│");
    if (left == std::string::npos || right == left) continue;
    row = row.substr(left + 3, right - left - 3);
    row = row.substr(row.find_first_not_of(' ') == std::string::npos ? row.size()
                                                                     : row.find_first_not_of(' '));
    drawn += row;
    EXPECT_NE(row.rfind("Удаление завершено! Все", 0), 0u) << row;
    for (int x = 0; x < screen.width(); ++x) {
      const term::Cell& cell = screen.at(x, y);
      if (cell.ch == U' ' || cell.bg != term::colors::green) continue;
      ASSERT_EQ(cell.fg, term::colors::white) << "row " << y << ": " << row;
    }
  }
  EXPECT_NE(drawn.find("VIN:LW0000000000000001?#000000?hidden???lime?Удал"), std::string::npos)
      << drawn;
}

// A listed name that is a colour word, valid or not, shows as text in the
// titles instead of hiding itself and colouring the rest.
TEST_F(RemovalOnCar, ListedNamesInTitlesAreNoColourTags) {
  startClassic([](json& s) {
    s["devices"][1]["packages"].push_back({{"name", "red"}, {"signature_line", false}});
    s["devices"][1]["packages"].push_back({{"name", "#000000"}, {"signature", kStoreSig}});
  });

  EXPECT_EQ(processWithInstallation(), 0);
  EXPECT_TRUE(anyEventStartsWith("Опрос приложения (4/26)[ red] - сигнатура не найдена", "WARN"));
  EXPECT_TRUE(anyEventStartsWith("Опрос приложения (5/26)[ #000000] - ", "WARN"));
  for (const InfoElement& e : InfoEvents) {
    EXPECT_EQ(term::parseTagged(e.infoName, term::colors::white).size(), utf8Length(e.infoName))
        << e.infoName;
  }
}

}  // namespace
}  // namespace vmx
