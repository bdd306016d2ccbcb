// Pure rules of the vehicle link: discovery decisions and identification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vehicle/adb_server_start.h"
#include "vehicle/telematics_discovery.h"
#include "vehicle/vehicle_identity.h"

namespace vmx {
namespace {

adb::DeviceEntry usb(const std::string& serial) {
  return {serial, "device", {{"usb", "1-1"}, {"product", "p"}}};
}
adb::DeviceEntry noUsb(const std::string& serial) {
  return {serial, "device", {{"product", "p"}}};
}

TEST(Discovery, WhichEntriesCount) {
  struct Case {
    const char* title;
    std::vector<adb::DeviceEntry> list;
    std::string host, f, r;
  } cases[] = {
      {"both", {usb("Af"), usb("Br")}, "MacOS ARM", "Af", "Br"},
      {"upper-case letters ignored", {usb("AF"), usb("BR"), usb("Cx")}, "MacOS ARM", "", ""},
      {"later entry wins", {usb("Af"), usb("Bf")}, "MacOS x86", "Bf", ""},
      {"no usb attribute on macOS", {noUsb("Af")}, "MacOS ARM", "", ""},
      {"empty usb attribute", {{"Af", "device", {{"usb", ""}}}}, "MacOS ARM", "", ""},
      {"no usb attribute on Windows", {noUsb("Af")}, "Windows x64", "Af", ""},
      {"state not looked at", {{"Ar", "unauthorized", {{"usb", "1"}}}}, "MacOS ARM", "", "Ar"},
      {"empty serial", {usb("")}, "Windows x64", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::string f, r;
    noteListedDevices(c.list, c.host, f, r);
    EXPECT_EQ(f, c.f);
    EXPECT_EQ(r, c.r);
  }
  std::string f = "Old-f", r;
  noteListedDevices({}, "MacOS ARM", f, r);
  EXPECT_EQ(f, "Old-f");  // a stored serial stays when the device is no longer listed
}

// Runs the decision over passes; each string names what the pass lists
// ("" none, "f", "r", "fr"). Returns the pass (1-based) that ends, or 0.
int endingPass(const std::vector<std::string>& passes) {
  std::string f, r;
  int waitCount = kDiscoveryWaitStart;
  for (size_t p = 0; p < passes.size(); ++p) {
    std::vector<adb::DeviceEntry> list;
    for (char c : passes[p]) list.push_back(usb(std::string("S") + c));
    noteListedDevices(list, "MacOS ARM", f, r);
    if (discoveryEnds(f, r, waitCount)) return static_cast<int>(p) + 1;
  }
  return 0;
}

TEST(Discovery, PassesUntilTheEnd) {
  std::vector<std::string> many(30, "");
  EXPECT_EQ(endingPass({"fr"}), 1);
  EXPECT_EQ(endingPass({"f", "f", "f", "f"}), 3);
  EXPECT_EQ(endingPass({"", "", "r", "r", "r", "r", "r", "r"}), 7);  // fifth pass from its first
  EXPECT_EQ(endingPass({"f", "r"}), 2);     // the second device ends it at once
  EXPECT_EQ(endingPass({"f", "", ""}), 3);  // unplugged front stays known
  EXPECT_EQ(endingPass(many), 0);
}

// What a pass lists: "" none, "f", "r", "fr"; `n` such passes.
std::vector<std::string> times(int n, const std::string& listed) {
  return std::vector<std::string>(n, listed);
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The decision on a host over passes: the banner each pass shows up to the
// one that ends ('.' none, 'N' no car seen, 'A' allow the accessory) and
// that pass (1-based), or 0.
struct Discovered {
  std::string banners;
  int endingPass = 0;
};

Discovered discover(const char* host, const std::vector<std::string>& passes) {
  std::string f, r;
  DiscoveryWait wait = discoveryWaitFor(host);
  Discovered out;
  for (size_t p = 0; p < passes.size(); ++p) {
    std::vector<adb::DeviceEntry> list;
    for (char c : passes[p]) list.push_back(usb(std::string("S") + c));
    noteListedDevices(list, host, f, r);
    const DiscoveryStep step = afterDiscoveryPass(host, f, r, wait);
    out.banners += step.banner == DiscoveryBanner::noCarSeen        ? 'N'
                   : step.banner == DiscoveryBanner::allowAccessory ? 'A'
                                                                    : '.';
    if (step.ends) {
      out.endingPass = static_cast<int>(p) + 1;
      break;
    }
  }
  return out;
}

// A pass takes 2 s: no screen for 30 s brings the cable's banner; on a Mac
// the second screen is waited for 60 s after the first, with the
// accessory's banner; elsewhere as ever.
TEST(Discovery, BannersAndTheEndByHost) {
  const std::string dots14(14, '.');
  struct Case {
    const char* title;
    const char* host;
    std::vector<std::string> passes;
    std::string banners;
    int endingPass;
  } cases[] = {
      {"nothing for 28 s", "Linux x64", times(14, ""), dots14, 0},
      {"nothing for 30 s", "Linux x64", times(15, ""), dots14 + "N", 0},
      {"both after 40 s", "Windows x64", times(20, "") + times(1, "fr"), dots14 + "NNNNNN.", 21},
      {"one after 40 s", "Linux x64", times(20, "") + times(9, "f"), dots14 + "NNNNNN.....", 25},
      {"one from the start", "Windows x64", times(9, "r"), "...", 3},
      {"Mac: one from the start", "MacOS ARM", times(40, "f"), std::string(30, 'A') + ".", 31},
      {"Mac: one after two empty passes", "MacOS x86", times(2, "") + times(40, "r"),
       ".." + std::string(30, 'A') + ".", 33},
      {"Mac: the second allowed", "MacOS ARM", times(2, "f") + times(1, "fr"), "AA.", 3},
      {"Mac: both at once", "MacOS x86", times(1, "fr"), ".", 1},
      {"Mac: nothing, then one, then the other", "MacOS ARM",
       times(15, "") + times(1, "r") + times(1, "fr"), dots14 + "NA.", 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const Discovered d = discover(c.host, c.passes);
    EXPECT_EQ(d.banners, c.banners);
    EXPECT_EQ(d.endingPass, c.endingPass);
  }
}

TEST(Discovery, NoCarSeenTextNamesTheDriverWhereOneIsNeeded) {
  const std::string cable =
      "Автомобиль не виден. Проверьте кабель USB: он должен передавать данные, а не только "
      "заряжать.";
  EXPECT_EQ(noCarSeenText(false), cable);
  EXPECT_EQ(noCarSeenText(true), cable + "\nЕсли кабель исправен, установите драйвер USB для ADB.");
}

TEST(Identity, VINTable) {
  for (const char* ok : {"LW1234567890ABCDE", "HLX0", "LW"}) EXPECT_TRUE(isAcceptableVIN(ok)) << ok;
  for (const char* bad : {"", "lw123", "LX123", "hlx1", "XTA21099012345678", " LW1"}) {
    EXPECT_FALSE(isAcceptableVIN(bad)) << bad;
  }
}

TEST(Identity, ProductTable) {
  struct Case {
    const char* product;
    std::optional<UnitType> type;
  } cases[] = {
      {"HU_SS3", UnitType::restyle},
      {"HU_SS30", UnitType::restyle},
      {"HU_SS2", UnitType::classic},
      {"HU_SS", UnitType::classic},
      {"hu_ss3", std::nullopt},
      {"HU_S", std::nullopt},
      {"", std::nullopt},
      {"MSM8996", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(unitTypeOf(c.product), c.type) << c.product;
}

// "pm list users" as Android prints it; head units carry guests, clones and
// second driver profiles beside their screens' users.
TEST(Identity, RearScreenIsUser6174) {
  const std::string head = "Users:\n\tUserInfo{0:Driver:c13} running\n";
  const std::string passenger = "\tUserInfo{21473:Passenger:410} running\n";
  const std::string rear = "\tUserInfo{6174:Rear:410} running\n";
  const std::string guest = "\tUserInfo{10:Guest:414}\n";
  struct Case {
    const char* title;
    std::string reply;
    bool rear;
  } cases[] = {
      {"two users", head + passenger, false},
      {"three with 6174", head + passenger + rear, true},
      {"three with a guest, no 6174", head + passenger + guest, false},
      {"four with both", head + passenger + guest + rear, true},
      {"a clone profile", head + passenger + "\tUserInfo{11:10_clone:1010}\n", false},
      {"a second driver and a secure folder",
       head + "\tUserInfo{11:Driver 2:410}\n\tUserInfo{150:Secure Folder:10061030} running\n",
       false},
      {"6174 listed first, without a state", "Users:\n\tUserInfo{6174:Rear:410}\n", true},
      {"another id that begins with 6174", head + "\tUserInfo{61740:Rear:410} running\n", false},
      {"6174 not at a field's start", head + "\txUserInfo{6174:Rear:410}\n", false},
      {"6174 in lower case", head + "\tuserinfo{6174:Rear:410}\n", false},
      {"6174 without its colon", "UserInfo{6174}\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listsRearScreenUser(c.reply), c.rear) << c.title;
  }
}

TEST(ServerStart, ExecutableName) {
  EXPECT_EQ(adbExecutablePath("/w/velmorix_uninst_tmp/", "Windows x64"),
            "/w/velmorix_uninst_tmp/adb.exe");
  EXPECT_EQ(adbExecutablePath("/w/", "MacOS ARM"), "/w/adb");
  EXPECT_EQ(adbExecutablePath("/w/", "MacOS x86"), "/w/adb");
}

}  // namespace
}  // namespace vmx
