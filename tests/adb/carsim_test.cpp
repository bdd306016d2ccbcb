// The simulated car itself: shipped scenarios, the Android-shaped replies it
// generates, its state changes, and the fixture other tests use.
#include <filesystem>

#include <gtest/gtest.h>

#include "adb/client.h"
#include "car.h"
#include "carsim_fixture.h"
#include "os/socket.h"
#include "scenario.h"

namespace carsim {
namespace {

namespace fs = std::filesystem;

Scenario parse(const std::string& json) {
  std::string err;
  auto s = parseScenario(json, &err);
  EXPECT_TRUE(s) << err;
  return s ? *s : Scenario{};
}

std::string shellOn(Car& car, const std::string& serial, const std::string& line) {
  Reply t = car.host("host:transport:" + serial);
  if (t.fail) return "TRANSPORT FAIL " + t.payload;
  Reply r = car.onDevice(serial, "shell:" + line);
  return r.fail ? "FAIL " + r.payload : r.payload;
}

TEST(CarsimScenarios, ShippedCarsHaveTheirShape) {
  struct Case {
    const char* name;
    std::vector<std::string> serials;
    size_t frontUsers;
    const char* product;
    const char* vin;
  } cases[] = {
      {"classic", {"LI8155A0001f", "LI8155A0001r"}, 2, "HU_SS2", "LW433B1234567890X"},
      {"restyle_rear", {"LI8295B0001f"}, 3, "HU_SS3", "LW433B1234567890X"},
      {"restyle_norear", {"LI8295B0002f"}, 2, "HU_SS3", "LW433B1234567890X"},
      {"front_only", {"LI8155A0001f"}, 2, "HU_SS2", "LW433B1234567890X"},
      {"rear_only", {"LI8155A0001r"}, 1, "HU_SS2", "LW433B1234567890X"},
      {"unauthorized_then_allowed",
       {"LI8155A0001f", "LI8155A0001r"},
       2,
       "HU_SS2",
       "LW433B1234567890X"},
      {"never_authorized", {"LI8155A0001f", "LI8155A0001r"}, 2, "HU_SS2", "LW433B1234567890X"},
      {"unplugged_before_final",
       {"LI8155A0001f", "LI8155A0001r"},
       2,
       "HU_SS2",
       "LW433B1234567890X"},
      {"bad_vin", {"LI8155A0001f", "LI8155A0001r"}, 2, "HU_SS2", "XTA21099012345678"},
      {"unknown_product", {"LI8155A0001f", "LI8155A0001r"}, 2, "MSM8996", "LW433B1234567890X"},
  };
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(fs::path(scenarioPath("classic")).parent_path())) {
    files += e.path().extension() == ".json";
  }
  EXPECT_EQ(files, std::size(cases));
  for (const auto& c : cases) {
    std::string err;
    auto s = loadScenario(scenarioPath(c.name), &err);
    ASSERT_TRUE(s) << c.name << ": " << err;
    std::vector<std::string> serials;
    for (const auto& d : s->devices) serials.push_back(d.serial);
    EXPECT_EQ(serials, c.serials) << c.name;
    Car car(*s);
    const auto& first = s->devices[0];
    EXPECT_EQ(first.users.size(), c.frontUsers) << c.name;
    EXPECT_EQ(first.props.at("ro.build.product"), c.product) << c.name;
    EXPECT_EQ(first.props.at("persist.sys.vehicle.vin"), c.vin) << c.name;
    bool hasStore = false;
    for (const auto& p : first.packages) hasStore |= p.name == "com.velmorix.marketry";
    EXPECT_TRUE(hasStore) << c.name;
  }
}

TEST(CarsimScenarios, MistakesAreRefusedByName) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"devise": []})", "devise"},
      {R"({"devices": [{"serial": "A", "stat": "device"}]})", "stat"},
      {R"({"devices": [{"serial": "A", "state": "online"}]})", "online"},
      {R"({"devices": [{"serial": "A", "packages": [{"name": "p", "sig": "1"}]}]})", "sig"},
      {R"({"faults": [{"request": "x", "action": "explode"}]})", "explode"},
      {R"({"devices": [)", "parse"},
      {R"({"devices": [{"serial": "A", "state_reply": "okay"}]})", "state_reply"},
      // Counts that would keep the server building for hours: refused at once.
      {R"({"filler_devices": 200000000})", "'filler_devices' out of range"},
      {R"({"filler_devices": -1})", "'filler_devices' out of range"},
      {R"({"devices": [{"serial": "A", "shell_replies": {"x": {"text": "ab", "repeat": 9e18}}}]})",
       "'repeat' out of range"},
      {R"({"devices": [{"serial": "A", "shell_replies": {"x": {"text": "ab", "repeat": 300000000}}}]})",
       "'repeat' out of range"},
      {R"({"devices": [{"serial": "A", "system_packages": 1000000000000}]})",
       "'system_packages' out of range"},
      {R"({"devices": [{"serial": "A", "system_packages": {"count": 5e9}}]})",
       "'count' out of range"},
      {R"({"latency_ms": 99999999999})", "'latency_ms' out of range"},
      {R"({"shell_chunk_bytes": 0})", "'shell_chunk_bytes' out of range"},
      {R"({"faults": [{"request": "x", "action": "drop", "skip": 1e300}]})", "'skip' out of range"},
      {R"({"devices": [{"serial": "A", "states": [{"state": "device", "queries": "3"}]}]})",
       "'queries' must be a number"},
      {R"({"devices": [{"serial": "A", "states": [{"state": "gone", "queries": 1, "lists": 1}]}]})",
       "not both"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_FALSE(parseScenario(c.json, &err)) << c.json;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
  }
}

TEST(CarsimScenarios, CountsWithinTheirBoundsAreTaken) {
  Scenario s = parse(R"({"filler_devices": 10000, "devices": [{"serial": "A",
    "shell_replies": {"x": {"text": "ab", "repeat": 1000}}}]})");
  EXPECT_EQ(s.devices.size(), 10001u);
  EXPECT_EQ(s.devices[0].shellReplies.at("x").size(), 2000u);
}

// get-state as the real server answers it, and in the OKAY form a scenario
// may ask for.
TEST(CarsimCar, StateQueriesAsTheRealServer) {
  Car car(parse(R"({"devices": [
    {"serial": "ON"}, {"serial": "OFF", "state": "offline"}, {"serial": "CON", "state": ""},
    {"serial": "AUT", "state": "authorizing"}, {"serial": "NOP", "state": "no_permissions"},
    {"serial": "REC", "state": "recovery"},
    {"serial": "OFFS", "state": "offline", "state_reply": "state"},
    {"serial": "CONS", "state": "", "state_reply": "state"},
    {"serial": "AUTS", "state": "authorizing", "state_reply": "state"},
    {"serial": "NOPS", "state": "no_permissions", "state_reply": "state"}]})"));
  const std::string noPermState =
      "no permissions (user in plugdev group; are your udev rules wrong?); see "
      "[http://developer.android.com/tools/device.html]";
  struct Case {
    const char* serial;
    bool fail;
    std::string payload;
  } cases[] = {
      {"ON", false, "0006device"},
      {"REC", false, "0008recovery"},
      {"OFF", true, "device offline"},
      {"CON", true, "device still connecting"},
      {"AUT", true, "device still authorizing"},
      {"NOP", true,
       "insufficient permissions for device: user in plugdev group; are your udev rules wrong?\n"
       "See [http://developer.android.com/tools/device.html] for more information"},
      {"OFFS", false, "0007offline"},
      {"CONS", false, "0000"},
      {"AUTS", false, "000bauthorizing"},
      {"NOPS", false, hex4(noPermState.size()) + noPermState},
  };
  for (const auto& c : cases) {
    Reply r = car.host(std::string("host-serial:") + c.serial + ":get-state");
    EXPECT_EQ(r.fail, c.fail) << c.serial;
    EXPECT_EQ(r.payload, c.payload) << c.serial;
  }
  // Listed as the real server lists them; a transport is refused alike.
  const std::string list = car.host("host:devices-l").payload;
  EXPECT_NE(list.find("CON                    connecting usb:"), std::string::npos) << list;
  EXPECT_NE(list.find("AUT                    authorizing usb:"), std::string::npos) << list;
  EXPECT_NE(list.find("NOP                    " + noPermState + " usb:"), std::string::npos)
      << list;
  EXPECT_EQ(car.host("host:transport:AUTS").payload, "device still authorizing");
  EXPECT_EQ(car.host("host:transport:NOPS").payload.rfind("insufficient permissions for device", 0),
            0u);
}

TEST(CarsimReplies, AndroidShapedTexts) {
  Scenario s = parse(R"({"devices": [{"serial": "A1f",
    "users": [0, {"id": 21473, "name": "Passenger", "flags": "410", "running": false}, 6174],
    "packages": [
      {"name": "com.velmorix.marketry", "signature": "a1b2c3d4", "users": [0]},
      {"name": "com.nosig", "signature_line": false},
      {"name": "com.raw", "dump": "raw dump\n"}],
    "system_packages": {"count": 3, "users": [21473]}}]})");
  const Device& d = s.devices[0];
  EXPECT_EQ(userListText(d),
            "Users:\n\tUserInfo{0:Driver:c13} running\n\tUserInfo{21473:Passenger:410}\n"
            "\tUserInfo{6174:Rear:410} running\n");
  EXPECT_EQ(packageListText(d, 0),
            "package:com.velmorix.marketry\npackage:com.nosig\npackage:com.raw\n");
  EXPECT_EQ(packageListText(d, 21473),
            "package:com.nosig\npackage:com.raw\npackage:com.lixiang.sys.app000\n"
            "package:com.lixiang.sys.app001\npackage:com.lixiang.sys.app002\n");

  std::string dump = packageDumpText(d, d.packages[0]);
  size_t at = dump.find("    signatures=PackageSignatures{");
  ASSERT_NE(at, std::string::npos);
  std::string line = dump.substr(at, dump.find('\n', at) - at);
  EXPECT_EQ(line.size(), std::string("    signatures=PackageSignatures{7b1c2d3 version:2, "
                                     "signatures:[a1b2c3d4], past signatures:[]}")
                             .size());
  EXPECT_NE(line.find(" version:2, signatures:[a1b2c3d4], past signatures:[]}"), std::string::npos);
  EXPECT_EQ(dump.find("signatures=", at + line.size()), std::string::npos);  // one marker only
  EXPECT_GT(std::count(dump.begin(), dump.end(), '\n'), 40);
  EXPECT_NE(
      dump.find("User 21473: ceDataInode=" + std::to_string(409812 + 21473) + " installed=false"),
      std::string::npos);
  EXPECT_EQ(packageDumpText(d, d.packages[1]).find("signatures="), std::string::npos);
  EXPECT_EQ(packageDumpText(d, d.packages[2]), "raw dump\n");
}

TEST(CarsimCar, RemovalEnableAndTimeline) {
  Car car(parse(R"({"devices": [
    {"serial": "A1f", "users": [0, 21473], "props": {"ro.build.product": "HU_SS3"},
     "packages": [{"name": "com.velmorix.marketry"},
                  {"name": "com.stuck", "uninstall_failure": "Failure [DELETE_FAILED_INTERNAL_ERROR]"},
                  {"name": "com.lixiang.psglauncher", "enabled": false, "users": [0]}]},
    {"serial": "B1r", "appears_after_lists": 1, "gone_after_requests": 2}]})"));
  struct Step {
    const char* line;
    const char* reply;
  } steps[] = {
      {"getprop ro.build.product", "HU_SS3\n"},
      {"getprop no.such.prop", "\n"},
      {"pm uninstall --user 21473 com.velmorix.marketry", "Success\n"},
      {"pm uninstall --user 21473 com.velmorix.marketry", "Failure [not installed for 21473]\n"},
      {"pm list packages --user 21473", "package:com.stuck\n"},
      {"pm uninstall --user 0 com.stuck", "Failure [DELETE_FAILED_INTERNAL_ERROR]\n"},
      {"pm uninstall --user 0 com.velmorix.marketry", "Success\n"},
      {"dumpsys package com.velmorix.marketry", "Unable to find package: com.velmorix.marketry\n"},
      {"pm enable --user 0 com.lixiang.psglauncher",
       "Package com.lixiang.psglauncher new state: enabled\n"},
      {"pm enable --user 0 com.lixiang.newlauncher",
       "Error: Unknown package: com.lixiang.newlauncher\n"},
      {"reboot", "/system/bin/sh: reboot: inaccessible or not found\n"},
  };
  for (const auto& s : steps) EXPECT_EQ(shellOn(car, "A1f", s.line), s.reply) << s.line;
  nlohmann::json state = nlohmann::json::parse(car.stateJson(1));
  EXPECT_EQ(state["devices"][0]["packages"][0]["users"], nlohmann::json::array());
  EXPECT_EQ(state["devices"][0]["packages"][1]["users"], nlohmann::json({0, 21473}));
  EXPECT_EQ(state["devices"][0]["packages"][2]["enabled"], true);

  // B1r is missing from the first list, then serves two requests, then is gone.
  EXPECT_EQ(car.host("host:devices-l").payload.find("B1r"), std::string::npos);
  EXPECT_NE(car.host("host:devices-l").payload.find("B1r"), std::string::npos);
  EXPECT_FALSE(car.host("host-serial:B1r:get-state").fail);
  EXPECT_FALSE(car.host("host:transport:B1r").fail);
  Reply gone = car.host("host-serial:B1r:get-state");
  EXPECT_TRUE(gone.fail);
  EXPECT_EQ(gone.payload, "device 'B1r' not found");
  EXPECT_EQ(car.host("host:devices-l").payload.find("B1r"), std::string::npos);
  EXPECT_TRUE(car.host("host:track-devices").fail);
}

// By default on both loopback addresses; on 127.0.0.1 alone when asked, as
// Debian's adb server listens. Each connection taken is logged with the
// address it came to.
// A device seen on the bus that then drops off it for a while, as one does
// whose USB is enumerated again: an entry may last device lists, the next
// get-state queries.
TEST(CarsimCar, TimelineInListsAndQueries) {
  Car car(parse(R"({"devices": [{"serial": "A1f", "states": [
    {"state": "device", "lists": 2}, {"state": "gone", "queries": 2},
    {"state": "unauthorized", "lists": 0}, {"state": "device"}]}]})"));
  const auto listed = [&] {
    return car.host("host:devices-l").payload.find("A1f") != std::string::npos;
  };
  EXPECT_EQ(car.host("host-serial:A1f:get-state").payload, "0006device");  // no list used up
  EXPECT_TRUE(listed());
  EXPECT_TRUE(listed());
  EXPECT_FALSE(listed());
  for (int i = 0; i < 2; ++i) {
    Reply r = car.host("host-serial:A1f:get-state");
    EXPECT_TRUE(r.fail);
    EXPECT_EQ(r.payload, "device 'A1f' not found");
  }
  // An entry of no length is passed over; the last one lasts for ever.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(car.host("host-serial:A1f:get-state").payload, "0006device");
  EXPECT_TRUE(listed());
}

TEST(CarsimServer, ListensWhereAskedAndLogsConnections) {
  struct Case {
    bool ipv4Only;
    std::vector<std::string> taken;
  } cases[] = {
      {false, {"127.0.0.1", "::1"}},
      {true, {"127.0.0.1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ipv4Only ? "IPv4 alone" : "both");
    CarFixture car(45038, scenarioPath("classic"));
    if (c.ipv4Only) car.listenOnIpv4Only();
    std::string err;
    ASSERT_TRUE(car.start(&err)) << err;
    for (const char* host : {"127.0.0.1", "::1"}) {
      auto s = os::connectTcp(host, 45038, &err);
      EXPECT_EQ(s.has_value(), std::string(host) == "127.0.0.1" || !c.ipv4Only) << host;
      if (s) {
        ASSERT_TRUE(os::sendAll(*s, "000chost:version", &err)) << err;
        std::string reply;
        ASSERT_TRUE(os::recvExact(*s, 12, &reply, &err)) << err;
        EXPECT_EQ(reply, "OKAY00040029");
      }
    }
    car.stop();
    // The stop request came through 127.0.0.1 as well.
    std::vector<std::string> taken = c.taken;
    taken.push_back("127.0.0.1");
    EXPECT_EQ(car.connections(), taken);
  }
}

TEST(CarsimFixture, ServersTheProgramStartsAreFoundAndStopped) {
  // As the program does: its own server and the kill on the standard port,
  // both started through the connection rule with carsim as the adb.
  CarFixture car(45038, scenarioPath("classic"));
  car.exportEnv();
  auto own = adb::Client::make(executablePath(), 45038);
  auto other = adb::Client::make(executablePath(), 45039);
  ASSERT_TRUE(own && other);
  ASSERT_TRUE(other->kill().ok());
  auto list = own->devices();
  ASSERT_TRUE(list.ok()) << list.error;
  ASSERT_EQ(list.value->size(), 2u);
  auto out =
      own->shell("LI8155A0001f", "pm", {"uninstall", "--user", "0", "com.velmorix.marketry"});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(car.installedUsers("LI8155A0001f", "com.velmorix.marketry"), std::vector<int>{});
  car.stop();
  EXPECT_EQ(car.logLines(45039), std::vector<std::string>{"host:kill"});
  EXPECT_EQ(car.logLinesStartingWith("shell:"),
            std::vector<std::string>{"shell:pm uninstall --user 0 com.velmorix.marketry"});
  EXPECT_EQ(car.logLines().back(), "host:kill");
  std::string err;
  EXPECT_FALSE(os::connectTcp("localhost", 45038, &err));
  EXPECT_FALSE(fs::exists(car.dir() + "/pid-45038"));
  EXPECT_FALSE(fs::exists(car.dir() + "/pid-45039"));
}

}  // namespace
}  // namespace carsim
