// Starts the real program in a 160x48 tmux window, gives it 10 s to settle,
// leaves it alone for 30 s and prints the share of one core it used. The event loop sleeps between
// the once-a-second redraws, so the share should stay well under 1 %.
//
//   idle_cpu [seconds]
// The program starts its ADB server on a fixed port: the benchmark runs
// itself again in a private network namespace (or refuses to run), and the
// server, which outlives the program, is ended with the namespace's other
// processes at the end.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

// 0 under 1 % of one core, 2 over it, 1 when there was nothing to measure.
int measure(int seconds) {
  vmx::testing::TmuxSession t(std::string("'") + VMX_PROGRAM + "'", 160, 48);
  if (!t.started() || !t.waitForText("Информация", std::chrono::seconds(10))) {
    std::fprintf(stderr, "the program did not come up in tmux\n");
    return 1;
  }
  // Let the workflow finish its start-up work (checksums, unpacking) first:
  // only the waiting that follows is idle.
  std::this_thread::sleep_for(std::chrono::seconds(10));
  int pid = t.programPid();
  double before = cpuSeconds(pid);
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  double after = cpuSeconds(pid);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (before < 0 || after < 0) {
    std::fprintf(stderr, "the program ended during the measurement\n");
    return 1;
  }
  double share = (after - before) / wall * 100.0;
  std::printf("idle CPU over %.1f s: %.3f s = %.3f %% of one core (target < 1 %%)\n", wall,
              after - before, share);
  t.sendKeys({"C-c"});
  t.waitForExit(std::chrono::seconds(5));
  return share < 1.0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  vmx::testing::reenterInPrivateNetns(argc, argv);
  int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  if (seconds <= 0) seconds = 30;
  const int status = measure(seconds);
  // The ADB server outlives the program; on every way out it goes too.
  vmx::testing::endOthersInPrivateNetns();
  return status;
}
