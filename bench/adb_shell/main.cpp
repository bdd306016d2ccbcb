// Per-command cost of a shell command: our client against `adb -P PORT
// shell ...` (Debian's adb command line using carsim as its server). Both run
// in the same process against the same simulated car; the summary line gives
// the ratio of the two per-command times.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

#include "adb/client.h"
#include "carsim_fixture.h"
#include "os/process.h"

namespace {

const char* kSerial = "LI8155A0001f";
std::unique_ptr<carsim::CarFixture> gCar;
std::unique_ptr<adb::Client> gClient;
std::string gCli;

int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

const std::vector<std::vector<std::string>> kCommands = {
    {"getprop", "ro.build.product"},
    {"dumpsys", "package", "com.velmorix.marketry"},
};

void ours(benchmark::State& state) {
  const auto& cmd = kCommands[static_cast<size_t>(state.range(0))];
  std::vector<std::string> args(cmd.begin() + 1, cmd.end());
  for (auto _ : state) {
    auto out = gClient->shell(kSerial, cmd[0], args);
    if (!out.ok()) state.SkipWithError(out.error.c_str());
    benchmark::DoNotOptimize(out);
  }
}

void cli(benchmark::State& state) {
  const auto& cmd = kCommands[static_cast<size_t>(state.range(0))];
  std::vector<std::string> args = {"-P", std::to_string(gCar->port()), "-s", kSerial, "shell"};
  args.insert(args.end(), cmd.begin(), cmd.end());
  for (auto _ : state) {
    auto run = os::runAndCollect(gCli, args, "");
    if (!run.exited || run.exitStatus != 0) state.SkipWithError(run.output.c_str());
    benchmark::DoNotOptimize(run);
  }
}

BENCHMARK(ours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(cli)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Remembers each run's real time per iteration for the summary.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.iterations > 0) perCommandUs[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> perCommandUs;
};

}  // namespace

int main(int argc, char** argv) {
  for (const char* p : {"/usr/lib/android-sdk/platform-tools/adb", "/usr/bin/adb"}) {
    if (::access(p, X_OK) == 0) {
      gCli = p;
      break;
    }
  }
  if (gCli.empty()) {
    std::fprintf(stderr, "Debian's adb is needed for the comparison\n");
    return 1;
  }
  gCar = std::make_unique<carsim::CarFixture>(freePort(), carsim::scenarioPath("classic"));
  std::string err;
  if (!gCar->start(&err)) {
    std::fprintf(stderr, "carsim did not start: %s\n", err.c_str());
    return 1;
  }
  gClient = adb::Client::make(carsim::executablePath(), gCar->port(), &err);
  if (!gClient) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* arg : {"0", "1"}) {
    auto o = reporter.perCommandUs.find(std::string("ours/") + arg + "/real_time");
    auto c = reporter.perCommandUs.find(std::string("cli/") + arg + "/real_time");
    if (o != reporter.perCommandUs.end() && c != reporter.perCommandUs.end() && c->second > 0) {
      std::printf("command %s: ours/cli per command = %.4f (1/%.0f)\n", arg, o->second / c->second,
                  c->second / o->second);
    }
  }
  benchmark::Shutdown();
  gClient.reset();
  gCar.reset();
  return 0;
}
