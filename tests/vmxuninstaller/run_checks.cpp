#include "run_checks.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "private_instance_places.h"
#include "run_host.h"

namespace vmx::runs {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::TmuxSession;

std::optional<json> readJson(const std::string& path) {
  std::string text = vmxtest::readFile(path);
  if (text.empty()) return std::nullopt;
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::vector<std::string> readLines(const std::string& path) {
  return TmuxSession::splitLines(vmxtest::readFile(path));
}

void answer(TmuxSession& t, int button, const char* move) {
  if (button == 2) t.sendKeys({move});
  t.sendKeys({"Enter"});
}

void expectTerminalGivenBack(TmuxSession& t) {
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return !t.ttyModes().empty(); }, 5s)) << t.capture();
  const std::string modes = t.ttyModes();
  EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-isig"), std::string::npos) << modes;
  EXPECT_EQ(t.format("#{alternate_on}"), "0");
  EXPECT_EQ(t.format("#{cursor_flag}"), "1");
}

void expectCtrlCEnds(TmuxSession& t) {
  t.sendKeys({"C-c"});
  EXPECT_EQ(t.waitForExit(10s), std::optional<int>(0)) << t.capture();
  expectTerminalGivenBack(t);
  const std::string after = t.capture();
  for (const char* stray : {"\x1b", "^[", "[?", "[0m", "[H"})
    EXPECT_EQ(after.find(stray), std::string::npos) << stray << " in\n" << after;
}

namespace {

// (device serial, package name) -> the users it is installed for, and its
// signature; from carsim's state file.
struct Installed {
  std::string signature;
  std::set<int> users;
  bool enabled = true;
};
using CarState = std::map<std::pair<std::string, std::string>, Installed>;

CarState carState(const json& state) {
  CarState out;
  for (const auto& d : state.at("devices")) {
    for (const auto& p : d.at("packages")) {
      Installed in;
      in.signature = p.at("signature").get<std::string>();
      for (const auto& u : p.at("users")) in.users.insert(u.get<int>());
      in.enabled = p.value("enabled", true);
      out[{d.at("serial").get<std::string>(), p.at("name").get<std::string>()}] = in;
    }
  }
  return out;
}

}  // namespace

void checkCar(Outcome outcome, const std::vector<std::string>& launchersEnabledOn,
              const CarRun& run) {
  const auto log = readLines(run.carFile(".log"));
  if (outcome == Outcome::noCar) {
    EXPECT_TRUE(log.empty()) << "the car was reached";
    return;
  }
  ASSERT_TRUE(run.initial) << "no state of the car before the removal";
  // The server writes its last state when the program's stop request ends it.
  ASSERT_TRUE(
      TmuxSession::waitUntil([&] { return !std::filesystem::exists(run.carFile(".pid")); }, 5s))
      << "the program left its ADB server running";
  auto last = readJson(run.carFile(".json"));
  ASSERT_TRUE(last);

  const CarState before = carState(*run.initial);
  const CarState after = carState(*last);
  const std::string storeSig = kStoreSignature;
  for (const auto& [key, p] : before) {
    if (key.second == kStoreApp) {
      ASSERT_EQ(p.signature, storeSig) << key.first;
    }
  }
  ASSERT_EQ(before.size(), after.size());

  int storeLeft = 0;
  std::set<std::string> refused;
  for (const auto& [key, was] : before) {
    const Installed& now = after.at(key);
    const std::string where = key.first + " " + key.second;
    if (was.signature != storeSig) {
      // Never touched, for any user.
      EXPECT_EQ(now.users, was.users) << where;
      continue;
    }
    for (int u : now.users) EXPECT_TRUE(was.users.count(u)) << where;
    if (!now.users.empty()) {
      ++storeLeft;
      refused.insert(key.second);
    }
    if (outcome == Outcome::nothingRemoved) {
      EXPECT_EQ(now.users, was.users) << where;
    }
  }
  switch (outcome) {
    case Outcome::allStoreGone:
      EXPECT_EQ(storeLeft, 0) << "store packages left: " << ::testing::PrintToString(refused);
      break;
    case Outcome::refusedKept:
      EXPECT_EQ(refused, std::set<std::string>{"com.velmorix.app.stuck"});
      break;
    default:
      break;
  }

  // What reached the car agrees: removals only of store-signed packages.
  for (const auto& line : log) {
    const std::string cmd = "shell:pm uninstall --user ";
    if (line.rfind(cmd, 0) != 0) continue;
    std::string rest = line.substr(cmd.size());
    std::string name = rest.substr(rest.find(' ') + 1);
    bool store = false;
    for (const auto& [key, was] : before)
      if (key.second == name && was.signature == storeSig) store = true;
    EXPECT_TRUE(store) << line;
    EXPECT_NE(outcome, Outcome::nothingRemoved) << line;
  }

  // Every stock launcher of these devices is enabled again (a restyle unit
  // has two); none was before.
  for (const auto& serial : launchersEnabledOn) {
    int launchers = 0;
    for (const auto& [key, p] : after) {
      if (key.first != serial || key.second.rfind("com.lixiang.", 0) != 0 ||
          key.second.find("launcher") == std::string::npos)
        continue;
      ++launchers;
      EXPECT_FALSE(before.at(key).enabled) << key.second;
      EXPECT_TRUE(p.enabled) << serial << " " << key.second;
    }
    EXPECT_GT(launchers, 0) << serial;
  }
}

// ---- Keeping the computer awake ---------------------------------------------

namespace {

// Linux asks systemd-inhibit by its absolute path. Where this machine has
// one, a stand-in is bind-mounted over it in this test's own mount
// namespace (scripts/private-run makes one); it notes in each run's own log
// what it was given and the command it runs.
constexpr const char* kSystemInhibit = "/usr/bin/systemd-inhibit";

class StandInInhibitor : public ::testing::Environment {
 public:
  static bool active() { return active_; }

  void SetUp() override {
    if (kWindows) return;
    if (access(kSystemInhibit, X_OK) != 0) {
      std::fprintf(stderr, "note: no %s here: keeping the computer awake is not checked\n",
                   kSystemInhibit);
      return;
    }
    // Never over the machine's own file.
    const std::string refused = vmxtest::keepMountsToThisNamespace();
    ASSERT_TRUE(refused.empty()) << refused;
    ASSERT_EQ(mount(VMX_FAKE_SYSTEMD_INHIBIT, kSystemInhibit, nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    active_ = true;
  }

  void TearDown() override {
    if (active_) umount2(kSystemInhibit, MNT_DETACH);
    active_ = false;
  }

 private:
  static inline bool active_ = false;
};

[[maybe_unused]] ::testing::Environment* const kStandInInhibitor =
    ::testing::AddGlobalTestEnvironment(new StandInInhibitor);

// Each run's program is the only copy of its user here. The Windows
// programs claim theirs in their own Wine prefix's server.
[[maybe_unused]] ::testing::Environment* const kPrivateInstancePlaces =
    kWindows ? nullptr : ::testing::AddGlobalTestEnvironment(new vmxtest::PrivateInstancePlaces);

}  // namespace

bool awakeChecked() {
  return StandInInhibitor::active();
}

vmxtest::InhibitorNotes awakeAsked(const std::string& log) {
  vmxtest::InhibitorNotes n;
  TmuxSession::waitUntil([&] { return (n = vmxtest::readInhibitorLog(log)).child != 0; }, 10s);
  return n;
}

void expectHolding(const vmxtest::InhibitorNotes& n) {
  EXPECT_TRUE(vmxtest::running(n.helper));
  EXPECT_TRUE(vmxtest::running(n.child));
  auto has = [&](const char* arg) {
    return std::find(n.args.begin(), n.args.end(), arg) != n.args.end();
  };
  EXPECT_TRUE(has("--what=sleep:idle") && has("--mode=block")) << ::testing::PrintToString(n.args);
  ASSERT_FALSE(n.args.empty());
  EXPECT_EQ(n.args.back().rfind('/', 0), 0u) << n.args.back();
  const auto fds = vmxtest::descriptorsOf(n.child);
  ASSERT_TRUE(fds.count(0) && fds.count(1) && fds.count(2));
  EXPECT_EQ(fds.at(0).rfind("pipe:", 0), 0u) << fds.at(0);
  for (const auto& [fd, target] : fds) {
    EXPECT_TRUE(target == fds.at(0) || target == "/dev/null" || target == kSystemInhibit ||
                target == VMX_FAKE_SYSTEMD_INHIBIT)
        << "fd " << fd << " -> " << target;
  }
}

void expectReleased(const vmxtest::InhibitorNotes& n) {
  EXPECT_TRUE(TmuxSession::waitUntil(
      [&] { return !vmxtest::running(n.helper) && !vmxtest::running(n.child); }, 5s))
      << "the request to stay awake outlived the run";
}

}  // namespace vmx::runs
