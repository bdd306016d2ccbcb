// Per-command cost of a shell command: our client against `adb -P PORT
// shell ...` (Debian's adb command line using carsim as its server). Both run
// in the same process against the same simulated car; the summary line gives
// the ratio of the two per-command times.
//
// The car listens on 127.0.0.1 alone, as Debian's adb server does, and
// "localhost" resolves to ::1 first, as on Windows: each benchmark counts the
// TCP connection attempts made per command (`connects` per iteration, from
// the private network namespace's own count of active opens, refused ones
// included). Ours must make exactly one per request; the run fails otherwise.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../common/wine_host.h"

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

// TCP connections this network namespace has begun, refused ones included
// (ActiveOpens of /proc/net/snmp); -1 when it cannot be read.
long long activeOpens() {
  std::ifstream in("/proc/net/snmp");
  std::string names, values;
  while (std::getline(in, names)) {
    if (names.rfind("Tcp:", 0) != 0 || !std::getline(in, values)) continue;
    std::istringstream n(names), v(values);
    std::string name, value;
    while (n >> name && v >> value) {
      if (name == "ActiveOpens") return std::stoll(value);
    }
  }
  return -1;
}

// Connection attempts per iteration, as the benchmark's counter `connects`.
class AttemptCount {
 public:
  explicit AttemptCount(benchmark::State& state) : state_(state), before_(activeOpens()) {}
  ~AttemptCount() {
    const long long after = activeOpens();
    if (before_ < 0 || after < 0) return;
    state_.counters["connects"] = benchmark::Counter(static_cast<double>(after - before_),
                                                     benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  long long before_;
};

const std::vector<std::vector<std::string>> kCommands = {
    {"getprop", "ro.build.product"},
    {"dumpsys", "package", "com.velmorix.marketry"},
};

void ours(benchmark::State& state) {
  const auto& cmd = kCommands[static_cast<size_t>(state.range(0))];
  std::vector<std::string> args(cmd.begin() + 1, cmd.end());
  AttemptCount attempts(state);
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
  AttemptCount attempts(state);
  for (auto _ : state) {
    auto run = os::runAndCollect(gCli, args, "");
    if (!run.exited || run.exitStatus != 0) state.SkipWithError(run.output.c_str());
    benchmark::DoNotOptimize(run);
  }
}

BENCHMARK(ours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(cli)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Remembers each run's real time and connection attempts per iteration for
// the summary.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.iterations == 0) continue;
      perCommandUs[r.benchmark_name()] = r.GetAdjustedRealTime();
      auto c = r.counters.find("connects");
      connects[r.benchmark_name()] = c == r.counters.end() ? -1 : double(c->second);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> perCommandUs;
  std::map<std::string, double> connects;
};

// "localhost" gives ::1 first here, so that a client taking the resolver's
// order would show in the count.
bool localhostGivesIpv6First() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo("localhost", "5037", &hints, &list) != 0) return false;
  const bool first = list && list->ai_family == AF_INET6;
  freeaddrinfo(list);
  return first;
}

}  // namespace

int main(int argc, char** argv) {
  vmxbench::reenterInPrivateRun(argc, argv, false, {VMX_IPV6_FIRST});
  if (!localhostGivesIpv6First() || activeOpens() < 0) {
    std::fprintf(stderr, "needs \"localhost\" resolving to ::1 first and /proc/net/snmp\n");
    return 1;
  }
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
  gCar->listenOnIpv4Only();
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
  // As the program's own client: each connection's listener checked too.
  gClient->requireOwnServer();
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
  // One connection attempt per request of ours, whatever the resolver says.
  bool one = true;
  for (const auto& [name, perRequest] : reporter.connects) {
    if (name.rfind("ours/", 0) != 0) continue;
    std::printf("%s: %.3f connection attempts per request (must be 1)\n", name.c_str(), perRequest);
    if (perRequest != 1.0) one = false;
  }
  if (reporter.connects.empty()) one = false;
  benchmark::Shutdown();
  gClient.reset();
  gCar.reset();
  if (!one) std::fprintf(stderr, "FAILED: not one connection attempt per ADB request\n");
  return one ? 0 : 1;
}
