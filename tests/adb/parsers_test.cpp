// The pure parts of the ADB client: reply parsers, the shell command line and
// the request framing.
#include <gtest/gtest.h>

#include "adb/client.h"
#include "adb/wire.h"

namespace adb {
namespace {

TEST(ParseVersion, ReadsSignedHexOfAtMost32Bits) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0029", true, 41},
      {"0000", true, 0},
      {"001F", true, 31},
      {"7fffffff", true, 2147483647},
      {"-80000000", true, -2147483647 - 1},
      {"-1", true, -1},
      {"+a", true, 10},
      {"80000000", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"00g9", false, 0},
      {" 29", false, 0},
      {"29\n", false, 0},
      {"0x29", false, 0},
      {"123456789abcdef0", false, 0},
  };
  for (const auto& c : cases) {
    auto r = parseVersion(c.text);
    EXPECT_EQ(r.ok(), c.ok) << "'" << c.text << "'";
    if (c.ok && r.ok()) {
      EXPECT_EQ(*r.value, c.value) << c.text;
    }
    if (!r.ok()) {
      EXPECT_FALSE(r.error.empty());
    }
  }
}

TEST(ParseState, MapsEveryStateTextAndRefusesOthers) {
  struct Case {
    const char* text;
    bool ok;
    DeviceState state;
  } cases[] = {
      {"device", true, DeviceState::online},
      {"offline", true, DeviceState::offline},
      {"recovery", true, DeviceState::recovery},
      {"unauthorized", true, DeviceState::unauthorized},
      {"", true, DeviceState::disconnected},
      {"connecting", true, DeviceState::connecting},
      {"authorizing", true, DeviceState::authorizing},
      {"no permissions (user in plugdev group; are your udev rules wrong?); see "
       "[http://developer.android.com/tools/device.html]",
       true, DeviceState::noPermissions},
      {"no permissions; see [http://developer.android.com/tools/device.html]", true,
       DeviceState::noPermissions},
      {"bootloader", false, {}},
      {"Device", false, {}},
      {"device\n", false, {}},
  };
  for (const auto& c : cases) {
    auto r = parseState(c.text);
    ASSERT_EQ(r.ok(), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(*r.value, c.state) << c.text;
    }
  }
}

// The real server's FAIL messages for get-state that stand for a state.
TEST(StateOfRefusal, TheServersReasonsAreStates) {
  struct Case {
    const char* message;
    std::optional<DeviceState> state;
  } cases[] = {
      {"device offline", DeviceState::offline},
      {"device still connecting", DeviceState::connecting},
      {"device still authorizing", DeviceState::authorizing},
      {"device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set\nTry 'adb "
       "kill-server' if that seems wrong.\nOtherwise check for a confirmation dialog on your "
       "device.",
       DeviceState::unauthorized},
      {"insufficient permissions for device: user in plugdev group; are your udev rules "
       "wrong?\nSee [http://developer.android.com/tools/device.html] for more information",
       DeviceState::noPermissions},
      {"insufficient permissions for device\nSee [http://x] for more information",
       DeviceState::noPermissions},
      // A device the server no longer holds, in today's and older servers' words.
      {"device 'A1f' not found", DeviceState::disconnected},
      {"device 'LI8155A0001f' not found", DeviceState::disconnected},
      {"device not found", DeviceState::disconnected},
      {"device '' not found", std::nullopt},
      {"device 'A1f' not found yet", std::nullopt},
      {"no devices/emulators found", std::nullopt},
      {"more than one device/emulator", std::nullopt},
      {"device offline (no transport)", std::nullopt},
      {"device busy", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stateOfRefusal(c.message), c.state) << c.message;
  }
}

TEST(ParseDeviceList, SplitsSerialStateAndAttributes) {
  const std::string text =
      "LI8155A0001f           device usb:1-1.2 product:hu_ss2 model:LI_HU device:front "
      "transport_id:1\n"
      "LI8155A0001r\tunauthorized usb:1-1.3 transport_id:2\n"
      "\n"
      "emulator-5554 device product:sdk model:x device:generic\n";
  auto r = parseDeviceList(text);
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.value->size(), 3u);
  const auto& f = (*r.value)[0];
  EXPECT_EQ(f.serial, "LI8155A0001f");
  EXPECT_EQ(f.state, "device");
  EXPECT_EQ(f.attributes.at("usb"), "1-1.2");
  EXPECT_EQ(f.attributes.at("product"), "hu_ss2");
  EXPECT_EQ(f.attributes.at("device"), "front");
  EXPECT_EQ(f.attributes.at("transport_id"), "1");
  EXPECT_EQ((*r.value)[1].state, "unauthorized");
  EXPECT_EQ((*r.value)[1].attributes.at("usb"), "1-1.3");
  EXPECT_EQ((*r.value)[2].attributes.count("usb"), 0u);
}

TEST(ParseDeviceList, EdgeCases) {
  // Empty list: no devices.
  auto empty = parseDeviceList("");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty.value->empty());

  // A short line (an offline device with no attributes) is an entry of its
  // own and costs the list nothing; a line without a state fails it.
  auto shortLine = parseDeviceList("A device usb:1 model:x\nB offline transport_id:3\n");
  ASSERT_TRUE(shortLine.ok()) << shortLine.error;
  ASSERT_EQ(shortLine.value->size(), 2u);
  EXPECT_EQ((*shortLine.value)[0].attributes.at("usb"), "1");
  EXPECT_EQ((*shortLine.value)[1].state, "offline");
  EXPECT_EQ((*shortLine.value)[1].attributes.count("usb"), 0u);
  EXPECT_FALSE(parseDeviceList("A device usb:1\nLONELY\n").ok());

  // A value may hold colons; a field without one is no attribute; a last
  // line without a line feed still counts; an empty "usb:" is kept empty.
  auto odd = parseDeviceList("X device usb: weird path:a:b:c");
  ASSERT_TRUE(odd.ok()) << odd.error;
  ASSERT_EQ(odd.value->size(), 1u);
  const auto& a = (*odd.value)[0].attributes;
  EXPECT_EQ(a.at("usb"), "");
  EXPECT_EQ(a.at("path"), "a:b:c");
  EXPECT_EQ(a.count("weird"), 0u);

  // A device the user may not open, as the real server lists it: the state
  // is several words and its bracketed address is no attribute.
  auto denied = parseDeviceList(
      "LI8155A0001f no permissions (user in plugdev group; are your udev rules wrong?); see "
      "[http://developer.android.com/tools/device.html] usb:1-1.2 transport_id:4\n");
  ASSERT_TRUE(denied.ok()) << denied.error;
  ASSERT_EQ(denied.value->size(), 1u);
  const auto& d = (*denied.value)[0];
  EXPECT_EQ(d.state, "no permissions");
  EXPECT_EQ(d.attributes.count("[http"), 0u);
  EXPECT_EQ(d.attributes.at("usb"), "1-1.2");
  EXPECT_EQ(d.attributes.at("transport_id"), "4");
}

TEST(ShellCommandLine, BuildsOrRefuses) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    bool ok;
    std::string line;
  } cases[] = {
      {"getprop", {"ro.build.product"}, true, "getprop ro.build.product"},
      {"getprop", {"persist.sys.vehicle.vin"}, true, "getprop persist.sys.vehicle.vin"},
      {"pm", {"list", "users"}, true, "pm list users"},
      {"pm", {"list", "packages", "--user", "21473"}, true, "pm list packages --user 21473"},
      {"pm",
       {"uninstall", "--user", "6174", "com.velmorix.marketry"},
       true,
       "pm uninstall --user 6174 com.velmorix.marketry"},
      {"pm",
       {"enable", "--user", "0", "com.lixiang.psglauncher"},
       true,
       "pm enable --user 0 com.lixiang.psglauncher"},
      {"dumpsys",
       {"package", "com.velmorix.liauto.helpwing"},
       true,
       "dumpsys package com.velmorix.liauto.helpwing"},
      {"ls", {}, true, "ls"},
      {"x", {"a_b-c.d:e/f=g+h,i@j%k"}, true, "x a_b-c.d:e/f=g+h,i@j%k"},
      {"/system/bin/getprop", {"A9"}, true, "/system/bin/getprop A9"},
      {"pm", {""}, true, "pm "},  // an empty name from a listing travels as it is
      // Refused before anything is sent.
      {"", {"a"}, false, ""},
      {"   ", {}, false, ""},
      {"\t\v\n", {}, false, ""},
      {"get prop", {}, false, ""},
      {"pm;reboot", {}, false, ""},
      {"pm", {"a\"b"}, false, ""},
      {"pm", {"a b"}, false, ""},
      {"pm", {"a\tb"}, false, ""},
      {"pm", {"a\vb"}, false, ""},
      {"pm", {"a\nreboot"}, false, ""},
      {"pm", {"com.x;reboot"}, false, ""},
      {"pm", {"$(reboot)"}, false, ""},
      {"pm", {"`id`"}, false, ""},
      {"pm", {"a|b"}, false, ""},
      {"pm", {"a&b"}, false, ""},
      {"pm", {"a>b"}, false, ""},
      {"pm", {"'a'"}, false, ""},
      {"pm", {"a\\b"}, false, ""},
      {"pm", {"*"}, false, ""},
      {"pm", {"ok", "\xd0\x90"}, false, ""},
  };
  for (const auto& c : cases) {
    auto r = shellCommandLine(c.program, c.args);
    ASSERT_EQ(r.ok(), c.ok) << "program '" << c.program << "' first arg '"
                            << (c.args.empty() ? "" : c.args[0]) << "'";
    if (c.ok) {
      EXPECT_EQ(*r.value, c.line);
    } else {
      EXPECT_FALSE(r.error.empty());
    }
  }
}

TEST(Wire, FramesRequestsAndReadsLengths) {
  EXPECT_EQ(*wire::frame("host:version").value, "000chost:version");
  EXPECT_EQ(*wire::frame("").value, "0000");
  EXPECT_EQ(wire::frame(std::string(300, 'a')).value->substr(0, 4), "012c");
  EXPECT_EQ(wire::frame(std::string(0xffff, 'a')).value->substr(0, 4), "ffff");
  EXPECT_FALSE(wire::frame(std::string(0x10000, 'a')).ok());

  EXPECT_EQ(wire::parseLength("0029"), 41u);
  EXPECT_EQ(wire::parseLength("FFFF"), 65535u);
  EXPECT_EQ(wire::parseLength("012c"), 300u);
  EXPECT_FALSE(wire::parseLength("12c"));
  EXPECT_FALSE(wire::parseLength("0x12"));
  EXPECT_FALSE(wire::parseLength("OKAY"));
}

}  // namespace
}  // namespace adb
