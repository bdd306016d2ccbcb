// A whole removal, timed: the demo build of the program (real waits, carsim as
// its ADB tools) in tmux at 160x48 against a restyle car with a rear screen
// (users 0, 21473, 6174) of N packages per screen and a fixed latency per
// request. The run's time from start to the closing banner is set against
// its floor: every request the car saw times the latency, plus the waits the
// program is made to make. Prints the ratio and the program's peak RSS, for
// the Linux program and, where it was built, for the Windows program under
// Wine against the same car, side by side.
//
//   full_run [latency_ms=20] [packages_per_screen=400] [linux|windows|both]
//
// It runs itself again in a private network namespace of its own (or refuses
// to run), so the ADB ports the program binds never meet a real server.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../common/wine_host.h"
#include "tmux_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vmx::testing::TmuxSession;

constexpr const char* kStoreSig = "a1b2c3d4";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// VmHWM of a process in kB; 0 when it cannot be read.
long peakRssKb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

nlohmann::json scenario(int latencyMs, int perScreen) {
  using nlohmann::json;
  json packages = json::array();
  packages.push_back(
      {{"name", "com.lixiang.psglauncher"}, {"signature", "5c6d7e8f"}, {"enabled", false}});
  packages.push_back(
      {{"name", "com.lixiang.newlauncher"}, {"signature", "5c6d7e8f"}, {"enabled", false}});
  packages.push_back({{"name", "com.velmorix.marketry"}, {"signature", kStoreSig}});
  packages.push_back({{"name", "com.velmorix.liauto.helpwing"}, {"signature", kStoreSig}});
  for (int i = 0; i < 10; ++i) {
    packages.push_back(
        {{"name", "ru.velmorix.store.app" + std::to_string(i)}, {"signature", kStoreSig}});
  }
  // Everything is installed for every user: each screen lists perScreen.
  const int system = perScreen - static_cast<int>(packages.size());
  json device = {
      {"serial", "LI8295B0001f"},
      {"attributes",
       {{"usb", "1-1.2"}, {"product", "hu_ss3"}, {"model", "LI_HU"}, {"device", "front"}}},
      {"props", {{"persist.sys.vehicle.vin", "LW433B1234567890X"}, {"ro.build.product", "HU_SS3"}}},
      {"users", {0, 21473, 6174}},
      {"packages", packages},
      {"system_packages", system}};
  return {{"comment", "full_run: restyle with rear screen"},
          {"latency_ms", latencyMs},
          {"devices", {device}}};
}

struct Floor {
  long requests = 0;
  long lists = 0;
  long authPasses = 0;
  double seconds = 0;
};

// What the run cannot go below: each request waits the latency, and the
// program waits where it is made to. `log` is every request of the run, on
// both ports; `devices` the devices the run works with.
Floor floorOf(const std::vector<std::string>& log, int latencyMs, int devices) {
  Floor f;
  long statesBeforeShell = 0;
  bool shellSeen = false;
  for (const auto& line : log) {
    ++f.requests;
    if (line == "host:devices-l" || line == "host:devices") ++f.lists;
    if (line.rfind("host:transport:", 0) == 0) shellSeen = true;
    if (!shellSeen && line.find(":get-state") != std::string::npos) ++statesBeforeShell;
  }
  // Before the first shell command: the authorization's passes over every
  // device, its final check of each, and the VIN stage's check of one.
  f.authPasses = (statesBeforeShell - devices - 1) / devices;
  // The own server starts on the first request that finds no listener, with
  // no wait of its own.
  const double fixed = 2.0                           // host check
                       + 2.0 * double(f.lists)       // device list passes
                       + 1.0 * double(f.authPasses)  // authorization passes
                       + 3.0                         // launchers settle
                       + 2.0;                        // server stop before the closing banner
  f.seconds = fixed + double(f.requests) * latencyMs / 1000.0;
  return f;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// How the program is started, and how it names the run's files.
struct Launch {
  std::string label;
  std::string programName;  // the copy beside which it makes its workspace
  std::function<std::string(const std::string& program)> command;
  std::function<std::string(const std::string& path)> carPath;
};

struct Figures {
  std::string failure;  // empty when the run reached the closing banner
  Floor floor;
  long uninstalls = 0;
  double elapsed = 0;
  long peakKb = 0;
  bool removed = false;
  int status = -1;
};

Figures timedRun(const Launch& launch, const std::string& source, int latencyMs, int perScreen) {
  Figures out;
  char tmpl[] = "/tmp/vmx_full_run_XXXXXX";
  if (!mkdtemp(tmpl)) {
    out.failure = "no temporary folder";
    return out;
  }
  const std::string dir = tmpl;
  const std::string program = dir + "/" + launch.programName;
  std::filesystem::copy_file(source, program);
  { std::ofstream(dir + "/car.json") << scenario(latencyMs, perScreen).dump(1); }

  const auto t0 = Clock::now();
  TmuxSession t(
      launch.command(program), 160, 48,
      {"CARSIM_SCENARIO=" + launch.carPath(dir + "/car.json"),
       "CARSIM_LOG=" + launch.carPath(dir + "/car-{port}.log"),
       "CARSIM_STATE=" + launch.carPath(dir + "/car-{port}.state"), "CARSIM_IDLE_EXIT_S=300"});
  auto fail = [&](const char* what) {
    out.failure = std::string(what) + "\n" + t.capture();
    std::filesystem::remove_all(dir);
    return out;
  };
  if (!t.started()) return fail("tmux did not start");
  if (!t.waitForText("УДАЛЕНИЕ VELMORIX", 60s)) return fail("no warning question");
  t.sendKeys({"Right"});
  t.sendKeys({"Enter"});
  if (!t.waitForText("Начать удаление?", 10s)) return fail("no start question");
  t.sendKeys({"Tab"});
  t.sendKeys({"Enter"});

  const int pid = t.programPid();
  Clock::time_point t1;
  for (;;) {
    if (long kb = peakRssKb(pid)) out.peakKb = kb;
    if (t.capture().find("Нажмите ENTER для выхода") != std::string::npos) {
      t1 = Clock::now();
      break;
    }
    if (Clock::now() - t0 > 30min) return fail("no closing banner");
    std::this_thread::sleep_for(100ms);
  }
  if (long kb = peakRssKb(pid)) out.peakKb = kb;
  out.removed = t.capture().find("Удаление завершено") != std::string::npos;
  t.sendKeys({"Enter"});
  out.status = t.waitForExit(10s).value_or(-1);

  // The kill request on the standard port counts too.
  auto log = lines(readFile(dir + "/car-51038.log"));
  for (auto& l : lines(readFile(dir + "/car-5037.log"))) log.push_back(l);
  out.floor = floorOf(log, latencyMs, 1);
  out.elapsed = std::chrono::duration<double>(t1 - t0).count();
  for (const auto& l : log)
    if (l.rfind("shell:pm uninstall", 0) == 0) ++out.uninstalls;
  std::filesystem::remove_all(dir);
  return out;
}

void printTable(const std::vector<std::pair<std::string, Figures>>& runs) {
  auto row = [&](const char* name, auto cell) {
    std::printf("%-24s", name);
    for (const auto& [label, f] : runs) std::printf("%-26s", cell(f).c_str());
    std::printf("\n");
  };
  auto text = [](const char* format, auto... values) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, values...);
    return std::string(buf);
  };
  std::printf("%-24s", "");
  for (const auto& [label, f] : runs) std::printf("%-26s", label.c_str());
  std::printf("\n");
  row("requests to the car", [&](const Figures& f) { return text("%ld", f.floor.requests); });
  row("  uninstalls", [&](const Figures& f) { return text("%ld", f.uninstalls); });
  row("  device lists", [&](const Figures& f) { return text("%ld", f.floor.lists); });
  row("  auth passes", [&](const Figures& f) { return text("%ld", f.floor.authPasses); });
  row("floor", [&](const Figures& f) { return text("%.2f s", f.floor.seconds); });
  row("run to closing banner", [&](const Figures& f) { return text("%.2f s", f.elapsed); });
  row("ratio", [&](const Figures& f) { return text("%.3f", f.elapsed / f.floor.seconds); });
  row("peak RSS (VmHWM)", [&](const Figures& f) { return text("%.1f MB", f.peakKb / 1024.0); });
  row("outcome", [&](const Figures& f) {
    return text("%s, exit %d", f.removed ? "removal done" : "FAILED", f.status);
  });
}

int run(int latencyMs, int perScreen, const std::string& hosts) {
  std::printf("packages per screen %d (3 screens), latency %d ms per request\n", perScreen,
              latencyMs);
  std::vector<std::pair<std::string, Figures>> runs;
  bool ok = true;
  auto keep = [&](const std::string& label, Figures f) {
    if (!f.failure.empty()) std::cerr << "full_run, " << label << ": " << f.failure << "\n";
    ok = ok && f.failure.empty() && f.removed && f.status == 0;
    if (f.failure.empty()) runs.emplace_back(label, f);
  };
  const auto asIs = [](const std::string& path) { return path; };
  if (hosts != "windows") {
    const Launch linux{"Linux", "vmxuninstaller",
                       [](const std::string& p) { return "'" + p + "'"; }, asIs};
    keep(linux.label, timedRun(linux, VMX_DEMO_PROGRAM, latencyMs, perScreen));
    // Its ADB server outlives it and holds the ports the next run binds.
    // The run's persistent wineserver stays for the Windows program.
    vmx::testing::endOthersInPrivateNetns({"wineserver", "wineserver64"});
  }
#ifdef VMX_WINDOWS_PROGRAM
  if (hosts != "linux") {
    vmxbench::WineHost wine;
    if (!wine.error().empty()) {
      std::cerr << "full_run: " << wine.error() << "\n";
      ok = false;
    } else {
      const Launch windows{"Windows under Wine", "vmxuninstaller.exe",
                           [&](const std::string& p) { return wine.command(p); },
                           vmxbench::WineHost::windowsPath};
      keep(windows.label, timedRun(windows, VMX_WINDOWS_PROGRAM, latencyMs, perScreen));
    }
  }
#endif
  printTable(runs);
  if (runs.size() > 1 || hosts == "windows") {
    std::printf(
        "(under Wine the peak RSS is the Wine process's, Wine's own libraries "
        "included)\n");
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int latencyMs = argc > 1 ? std::atoi(argv[1]) : 20;
  const int perScreen = argc > 2 ? std::atoi(argv[2]) : 400;
#ifdef VMX_WINDOWS_PROGRAM
  const std::string hosts = argc > 3 ? argv[3] : "both";
#else
  const std::string hosts = argc > 3 ? argv[3] : "linux";
  if (hosts != "linux") {
    std::cerr << "full_run: built without the Windows program (mingw-w64 or Wine missing)\n";
    return 2;
  }
#endif
  if (latencyMs < 0 || perScreen < 20 ||
      (hosts != "linux" && hosts != "windows" && hosts != "both")) {
    std::cerr << "usage: full_run [latency_ms=20] [packages_per_screen>=20, 400] "
                 "[linux|windows|both]\n";
    return 2;
  }
  vmxbench::reenterInPrivateRun(argc, argv, hosts != "linux");
  const int status = run(latencyMs, perScreen, hosts);
  // Whatever the program or the car left running goes with the private run.
  return status;
}
