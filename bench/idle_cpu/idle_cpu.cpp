// Starts the real program in a 160x48 tmux window, gives it 10 s to settle,
// leaves it alone for 30 s and prints the share of one core it used. The event loop sleeps between
// the once-a-second redraws, so the share should stay well under 1 %.
// Where the Windows program was built, it is measured too, under Wine at its
// first question (the demo build: carsim.exe stands in for the ADB tools for
// Windows, which no package here provides), and the wineserver's share beside
// it: Wine's, not the program's.
//
//   idle_cpu [seconds] [linux|windows|both]
// The program starts its ADB server on a fixed port: the benchmark runs
// itself again in a private network namespace (or refuses to run), and the
// server, which outlives the program, is ended with the namespace's other
// processes at the end.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "../common/wine_host.h"
#include "tmux_session.h"

namespace {

// utime + stime of a process, in seconds.
double cpuSeconds(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return -1;
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // Fields after the name start at 3 (state); utime and stime are 14 and 15.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A process of this network namespace whose name starts with `name` (not
// another Wine user's); -1 when there is none.
int processNamed(const std::string& name) {
  DIR* proc = opendir("/proc");
  if (!proc) return -1;
  const std::string ownNetns = vmx::testing::netnsOf("self");
  int found = -1;
  while (dirent* e = readdir(proc)) {
    if (vmx::testing::netnsOf(e->d_name) != ownNetns) continue;
    std::ifstream comm(std::string("/proc/") + e->d_name + "/comm");
    std::string line;
    if (std::getline(comm, line) && line.rfind(name, 0) == 0) found = std::atoi(e->d_name);
  }
  closedir(proc);
  return found;
}

// 0 under 1 % of one core, 2 over it, 1 when there was nothing to measure.
// `beside` names a process whose share is printed too but not judged.
int measure(const char* label, const std::string& command, const std::vector<std::string>& env,
            const char* waitFor, int seconds, const char* beside = nullptr) {
  vmx::testing::TmuxSession t(command, 160, 48, env);
  if (!t.started() || !t.waitForText(waitFor, std::chrono::seconds(60))) {
    std::fprintf(stderr, "%s: the program did not come up in tmux\n%s\n", label,
                 t.capture().c_str());
    return 1;
  }
  // Let the workflow finish its start-up work (checksums, unpacking) first:
  // only the waiting that follows is idle.
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const int pid = t.programPid();
  const int besidePid = beside ? processNamed(beside) : -1;
  const double before = cpuSeconds(pid);
  const double besideBefore = cpuSeconds(besidePid);
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double after = cpuSeconds(pid);
  const double besideAfter = cpuSeconds(besidePid);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (before < 0 || after < 0) {
    std::fprintf(stderr, "%s: the program ended during the measurement\n", label);
    return 1;
  }
  double share = (after - before) / wall * 100.0;
  std::printf("%s: idle CPU over %.1f s: %.3f s = %.3f %% of one core (target < 1 %%)\n", label,
              wall, after - before, share);
  if (besideBefore >= 0 && besideAfter >= 0) {
    std::printf("%s: %s beside it: %.3f %% of one core\n", label, beside,
                (besideAfter - besideBefore) / wall * 100.0);
  }
  t.sendKeys({"C-c"});
  t.waitForExit(std::chrono::seconds(10));
  return share < 1.0 ? 0 : 2;
}

int measureAll(int seconds, const std::string& hosts) {
  int worst = 0;
  if (hosts != "windows") {
    worst = measure("Linux", std::string("'") + VMX_PROGRAM + "'", {}, "Информация", seconds);
    // Its ADB server outlives it.
    // The run's persistent wineserver stays for the Windows program.
    vmx::testing::endOthersInPrivateNetns({"wineserver", "wineserver64"});
  }
#ifdef VMX_WINDOWS_PROGRAM
  if (hosts != "linux") {
    vmxbench::WineHost wine;
    if (!wine.error().empty()) {
      std::fprintf(stderr, "idle_cpu: %s\n", wine.error().c_str());
      return 1;
    }
    char tmpl[] = "/tmp/vmx_idle_cpu_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    const std::string program = dir + "/vmxuninstaller.exe";
    std::filesystem::copy_file(VMX_WINDOWS_PROGRAM, program);
    const std::string scenario = std::string(VMX_CARSIM_SCENARIOS) + "/classic.json";
    const int status =
        measure("Windows under Wine", wine.command(program),
                {"CARSIM_SCENARIO=" + vmxbench::WineHost::windowsPath(scenario),
                 "CARSIM_LOG=" + vmxbench::WineHost::windowsPath(dir + "/car-{port}.log")},
                "УДАЛЕНИЕ VELMORIX", seconds, "wineserver");
    std::filesystem::remove_all(dir);
    worst = std::max(worst, status);
  }
#endif
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  if (seconds <= 0) seconds = 30;
#ifdef VMX_WINDOWS_PROGRAM
  const std::string hosts = argc > 2 ? argv[2] : "both";
#else
  const std::string hosts = argc > 2 ? argv[2] : "linux";
  if (hosts != "linux") {
    std::fprintf(stderr,
                 "idle_cpu: built without the Windows program (mingw-w64 or Wine missing)\n");
    return 2;
  }
#endif
  if (hosts != "linux" && hosts != "windows" && hosts != "both") {
    std::fprintf(stderr, "usage: idle_cpu [seconds=30] [linux|windows|both]\n");
    return 2;
  }
  vmxbench::reenterInPrivateRun(argc, argv, hosts != "linux");
  const int status = measureAll(seconds, hosts);
  // The ADB server outlives the program; it goes with the private run.
  return status;
}
