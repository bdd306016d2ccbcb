// The program's own checksum against md5sum on one 100 MB file, in one run;
// prints the ratio of their times (target: at most 1.2).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../common/ratio_reporter.h"
#include "os/self_path.h"
#include "upkeep/self_md5.h"

namespace {

std::string gFile;

void BM_getSelfMD5(benchmark::State& state) {
  os::recordStartPath(gFile.c_str());
  for (auto _ : state) {
    auto [sum, rc] = vmx::getSelfMD5();
    if (rc != 0) state.SkipWithError("getSelfMD5 failed");
    benchmark::DoNotOptimize(sum);
  }
}

void BM_md5sum(benchmark::State& state) {
  const std::string cmd = "md5sum '" + gFile + "' >/dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("md5sum failed");
  }
}

BENCHMARK(BM_getSelfMD5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/vmx_bench_md5_XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) return 1;
  gFile = tmpl;
  {
    std::mt19937_64 gen(1);
    std::vector<uint64_t> block(1 << 17);
    for (int i = 0; i < 100; ++i) {  // 100 blocks of 1 MiB
      for (auto& w : block) w = gen();
      if (write(fd, block.data(), block.size() * 8) != static_cast<ssize_t>(block.size() * 8))
        return 1;
    }
    close(fd);
  }

  benchmark::Initialize(&argc, argv);
  vmxbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  unlink(gFile.c_str());

  reporter.printRatio("BM_getSelfMD5", "BM_md5sum", 1.2);
  return 0;
}
