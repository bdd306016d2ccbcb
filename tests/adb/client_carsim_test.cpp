// The ADB client against the simulated car: the connection rule, every
// operation, replies of any length, and servers that fail or break off.
// Runs on every host (carsim.exe on Windows, as the program meets adb.exe);
// what needs POSIX scripts or signals is in client_posix_test.cpp.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "adb/client.h"
#include "car_client.h"
#include "carsim_fixture.h"
#include "os/socket.h"

namespace {

namespace fs = std::filesystem;
using adb::DeviceState;
using carsim::CarFixture;

TEST(ConnectionRule, StartsTheServerWhenNothingListensThenUsesIt) {
  CarFixture car(kPort, carsim::scenarioPath("classic"));
  car.exportEnv();  // the client runs carsim with this process's environment
  ASSERT_FALSE(listening(kPort));
  auto client = carClient();
  auto v = client->version();
  ASSERT_TRUE(v.ok()) << v.error;
  EXPECT_EQ(*v.value, 41);
  auto again = client->version();
  ASSERT_TRUE(again.ok()) << again.error;
  EXPECT_EQ(car.logLines(), (std::vector<std::string>{"host:version", "host:version"}));
}

class OnCar : public ::testing::Test {
 protected:
  void startCar(const std::string& json) {
    car_ = std::make_unique<CarFixture>(CarFixture::fromJson(kPort, json));
    std::string err;
    ASSERT_TRUE(car_->start(&err)) << err;
    client_ = carClient();
  }
  std::unique_ptr<CarFixture> car_;
  std::unique_ptr<adb::Client> client_;
};

TEST_F(OnCar, DeviceListLongerThan255BytesLosesNoDevice) {
  startCar(R"({"filler_devices": 12, "devices": [
    {"serial": "LI8155A0001f", "attributes": {"usb": "1-1.2", "product": "hu_ss2"}},
    {"serial": "LI8155A0001r", "state": "unauthorized", "attributes": {"usb": "1-1.3"}},
    {"serial": "NOUSB0001f", "attributes": {"product": "p", "model": "m"}}]})");
  auto list = client_->devices();
  ASSERT_TRUE(list.ok()) << list.error;
  ASSERT_EQ(list.value->size(), 15u);
  EXPECT_EQ((*list.value)[0].attributes.at("usb"), "1-1.2");
  EXPECT_EQ((*list.value)[1].state, "unauthorized");
  EXPECT_EQ((*list.value)[2].attributes.count("usb"), 0u);
  const auto& last = (*list.value)[14];
  EXPECT_EQ(last.serial, "FILLER0011x");
  EXPECT_EQ(last.attributes.at("device"), "filler_device_codename_11");
  EXPECT_EQ(last.attributes.at("transport_id"), "15");
  size_t bytes = 0;
  for (const auto& d : *list.value) {
    bytes += d.serial.size();
    for (const auto& [k, v] : d.attributes) bytes += k.size() + v.size() + 2;
  }
  EXPECT_GT(bytes, 1024u);
}

// The car answers as the real server does by default: OKAY with the state
// text for an online device or one in recovery, FAIL with the reason for an
// offline, connecting, authorizing, unauthorized or forbidden one. Both forms
// give the same state; any other FAIL fails the query.
TEST_F(OnCar, StateOfEveryKindAndFailures) {
  startCar(R"({"devices": [
    {"serial": "ON"}, {"serial": "OFF", "state": "offline"}, {"serial": "REC", "state": "recovery"},
    {"serial": "UNF", "state": "unauthorized"},
    {"serial": "UNS", "state": "unauthorized", "unauthorized_reply": "state"},
    {"serial": "EMPTY", "state": ""}, {"serial": "GONE", "state": "gone"},
    {"serial": "AUTHING", "state": "authorizing"}, {"serial": "NOPERM", "state": "no_permissions"},
    {"serial": "OFFS", "state": "offline", "state_reply": "state"},
    {"serial": "EMPTYS", "state": "", "state_reply": "state"},
    {"serial": "AUTHINGS", "state": "authorizing", "state_reply": "state"},
    {"serial": "NOPERMS", "state": "no_permissions", "state_reply": "state"},
    {"serial": "ODD"}, {"serial": "NOAUTH"}],
   "faults": [
    {"request": "host-serial:ODD:get-state", "action": "fail", "message": "device busy"},
    {"request": "host-serial:NOAUTH:get-state", "action": "fail",
     "message": "device still unauthorized, check the screen"}]})");
  struct Case {
    const char* serial;
    bool ok;
    DeviceState state;
    const char* error;
  } cases[] = {
      {"ON", true, DeviceState::online, ""},
      {"OFF", true, DeviceState::offline, ""},
      {"REC", true, DeviceState::recovery, ""},
      {"UNF", true, DeviceState::unauthorized, ""},
      {"UNS", true, DeviceState::unauthorized, ""},
      {"NOAUTH", true, DeviceState::unauthorized, ""},
      {"EMPTY", true, DeviceState::connecting, ""},
      {"AUTHING", true, DeviceState::authorizing, ""},
      {"NOPERM", true, DeviceState::noPermissions, ""},
      {"OFFS", true, DeviceState::offline, ""},
      {"EMPTYS", true, DeviceState::disconnected, ""},
      {"AUTHINGS", true, DeviceState::authorizing, ""},
      {"NOPERMS", true, DeviceState::noPermissions, ""},
      // The server's "device 'SERIAL' not found": it no longer holds the device.
      {"GONE", true, DeviceState::disconnected, ""},
      {"NOPE", true, DeviceState::disconnected, ""},
      {"ODD", false, {}, "device busy"},
  };
  for (const auto& c : cases) {
    auto r = client_->state(c.serial);
    ASSERT_EQ(r.ok(), c.ok) << c.serial << ": " << r.error;
    if (c.ok) {
      EXPECT_EQ(*r.value, c.state) << c.serial;
    } else {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
  }
  EXPECT_EQ(car_->logLines()[0], "host-serial:ON:get-state");
}

TEST_F(OnCar, StateTimelineAndUnplug) {
  startCar(R"({"devices": [{"serial": "A1f", "states": [
    {"state": "unauthorized", "queries": 2}, {"state": "device", "queries": 2}, {"state": "gone"}]}]})");
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    auto r = client_->state("A1f");
    seen.push_back(!r.ok()                                 ? "fail"
                   : *r.value == DeviceState::online       ? "online"
                   : *r.value == DeviceState::disconnected ? "gone"
                                                           : "other");
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"other", "other", "online", "online", "gone"}));
}

TEST_F(OnCar, ShellLineReachesTheDeviceExactlyAndChangesTheCar) {
  startCar(R"({"devices": [{"serial": "A1f", "users": [0, 21473],
    "props": {"ro.build.product": "HU_SS3"},
    "packages": [{"name": "com.velmorix.marketry", "signature": "a1b2c3d4"}]}]})");
  auto out = client_->shell("A1f", "getprop", {"ro.build.product"});
  ASSERT_TRUE(out.ok()) << out.error;
  EXPECT_EQ(*out.value, "HU_SS3\n");
  out = client_->shell("A1f", "pm", {"uninstall", "--user", "21473", "com.velmorix.marketry"});
  ASSERT_TRUE(out.ok()) << out.error;
  EXPECT_EQ(*out.value, "Success\n");
  EXPECT_EQ(car_->logLines(),
            (std::vector<std::string>{"host:transport:A1f", "shell:getprop ro.build.product",
                                      "host:transport:A1f",
                                      "shell:pm uninstall --user 21473 com.velmorix.marketry"}));
  EXPECT_EQ(car_->installedUsers("A1f", "com.velmorix.marketry"), std::vector<int>{0});

  // A refused line sends nothing at all.
  for (auto args : {std::vector<std::string>{"a b"}, {"x\"y"}, {"x;reboot"}}) {
    EXPECT_FALSE(client_->shell("A1f", "pm", args).ok());
  }
  EXPECT_FALSE(client_->shell("A1f", " ", {}).ok());
  EXPECT_EQ(car_->logLines().size(), 4u);
}

TEST_F(OnCar, ShellOutputOfSeveralMegabytesInSmallPieces) {
  startCar(R"({"shell_chunk_bytes": 1500, "devices": [{"serial": "A1f", "shell_replies": {
    "cat /data/big.txt": {"text": "0123456789abcdef0123456789abcdef0123456789abcdef012345678\n",
                          "repeat": 60000}}}]})");
  const std::string line = "0123456789abcdef0123456789abcdef0123456789abcdef012345678\n";
  auto out = client_->shell("A1f", "cat", {"/data/big.txt"});
  ASSERT_TRUE(out.ok()) << out.error;
  ASSERT_EQ(out.value->size(), line.size() * 60000u);
  for (size_t at = 0; at < out.value->size(); at += line.size() * 997) {
    ASSERT_EQ(out.value->compare(at, line.size(), line), 0) << at;
  }
  // An empty output is an empty text, not a failure.
  auto empty = client_->shell("A1f", "true", {});
  ASSERT_TRUE(empty.ok());
}

// A reply past the cap fails the command and is not read further; one at the
// cap is taken whole.
TEST_F(OnCar, ShellReplyIsCapped) {
  startCar(R"({"shell_chunk_bytes": 1000, "devices": [{"serial": "A1f", "shell_replies": {
    "cat /at": {"text": "0123456789abcdef", "repeat": 256},
    "cat /over": {"text": "0123456789abcdef0", "repeat": 241},
    "cat /huge": {"text": "x", "repeat": 8388609}}}]})");
  EXPECT_EQ(client_->shellReplyLimit(), adb::kShellReplyLimit);
  EXPECT_EQ(adb::kShellReplyLimit, size_t{8} << 20);
  // The default cap: one byte past 8 MiB is refused.
  auto huge = client_->shell("A1f", "cat", {"/huge"});
  ASSERT_FALSE(huge.ok());
  EXPECT_NE(huge.error.find("more than 8388608 bytes"), std::string::npos) << huge.error;

  client_->setShellReplyLimit(4096);
  auto at = client_->shell("A1f", "cat", {"/at"});
  ASSERT_TRUE(at.ok()) << at.error;
  EXPECT_EQ(at.value->size(), 4096u);
  auto over = client_->shell("A1f", "cat", {"/over"});
  ASSERT_FALSE(over.ok());
  EXPECT_NE(over.error.find("shell:cat /over"), std::string::npos) << over.error;
  EXPECT_NE(over.error.find("more than 4096 bytes"), std::string::npos) << over.error;
  // The car is still served after a refused reply.
  EXPECT_TRUE(client_->shell("A1f", "cat", {"/at"}).ok());
}

TEST_F(OnCar, TransportRefusals) {
  startCar(R"({"devices": [{"serial": "U1f", "state": "unauthorized"},
                           {"serial": "O1f", "state": "offline"}]})");
  struct Case {
    const char* serial;
    const char* error;
  } cases[] = {{"U1f", "unauthorized"}, {"O1f", "device offline"}, {"X1f", "not found"}};
  for (const auto& c : cases) {
    auto r = client_->shell(c.serial, "getprop", {"a"});
    ASSERT_FALSE(r.ok()) << c.serial;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

TEST_F(OnCar, ServersThatBreakOff) {
  startCar(
      R"({"devices": [{"serial": "A1f", "shell_replies": {"cat /x": {"text": "y", "repeat": 300000}}}],
   "faults": [
    {"request": "host:version", "action": "drop_mid_reply", "after_bytes": 2, "mode": "close", "times": 1},
    {"request": "host:version", "action": "drop_mid_reply", "after_bytes": 6, "mode": "close", "times": 1},
    {"request": "host:version", "action": "drop", "mode": "close", "times": 1},
    {"request": "host:version", "action": "drop", "mode": "reset", "times": 1},
    {"request": "host:devices-l", "action": "drop_mid_reply", "after_bytes": 20, "mode": "close"},
    {"request": "host-serial:A1f:get-state", "action": "drop_mid_reply", "after_bytes": 4, "mode": "close"},
    {"request": "shell:cat /x", "action": "drop_mid_reply", "after_bytes": 100000},
    {"request": "shell:getprop a", "action": "fail", "message": "closed"},
    {"request": "host:transport:A1f", "action": "fail", "message": "no transport", "skip": 2}]})");
  struct Case {
    const char* what;
    std::function<std::string()> run;  // the error, "" on success
    const char* error;
  } cases[] = {
      {"closed mid-length", [&] { return client_->version().error; }, "closed after 2 of 4"},
      {"closed mid-text", [&] { return client_->version().error; }, "closed after 2 of 4"},
      {"closed without status", [&] { return client_->version().error; }, "status"},
      {"reset without status", [&] { return client_->version().error; }, "status"},
      {"list cut", [&] { return client_->devices().error; }, "closed after"},
      {"state cut", [&] { return client_->state("A1f").error; }, "closed after 0 of 6"},
      {"shell reset", [&] { return client_->shell("A1f", "cat", {"/x"}).error; }, "recv"},
      {"shell FAIL", [&] { return client_->shell("A1f", "getprop", {"a"}).error; }, "FAIL closed"},
      {"transport FAIL", [&] { return client_->shell("A1f", "getprop", {"b"}).error; },
       "no transport"},
  };
  // Under Wine a socket closed with a zero linger time reaches the peer as
  // an orderly end, not a reset (Windows resets it, as Linux does).
  const bool wine = std::getenv("VMX_UNDER_WINE") != nullptr;
  for (const auto& c : cases) {
    std::string err = c.run();
    if (wine && std::string(c.what) == "shell reset") continue;
    EXPECT_NE(err.find(c.error), std::string::npos) << c.what << ": '" << err << "'";
  }
  // The server is still fine afterwards.
  auto v = client_->version();
  ASSERT_TRUE(v.ok()) << v.error;
  EXPECT_EQ(*v.value, 41);
}

TEST_F(OnCar, KillStopsTheServerWithoutWaitingForAnAnswer) {
  startCar(R"({"devices": [{"serial": "A1f"}]})");
  ASSERT_TRUE(client_->kill().ok());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (listening(kPort) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(listening(kPort));
  EXPECT_EQ(car_->logLines(), std::vector<std::string>{"host:kill"});
  EXPECT_TRUE(car_->state().is_object());
}

// Signals arriving all the time (a handler without SA_RESTART, as a terminal
// front end may install) must not break a start, a connect or a long read.
}  // namespace
