// Unpacking the embedded tool archive against `unzip -o` on the same bytes,
// in one run; prints the ratio of their times (target: at most 1).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../common/ratio_reporter.h"
#include "shared/globals.h"
#include "upkeep/host_os.h"
#include "upkeep/tool_bundle.h"
#include "upkeep/unzip_bundle.h"

namespace {

std::string gDir;
std::string gZip;

void BM_unzipBundle(benchmark::State& state) {
  vmx::HostOS = vmx::kHostLinux;
  vmx::tmpDirPath = gDir + "/ours/";
  std::filesystem::create_directories(vmx::tmpDirPath);
  for (auto _ : state) {
    if (vmx::unzipBundle() != 0) state.SkipWithError("unzipBundle failed");
  }
}

void BM_unzip(benchmark::State& state) {
  const std::string cmd = "unzip -o -q '" + gZip + "' -d '" + gDir + "/theirs'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("unzip failed");
  }
}

BENCHMARK(BM_unzipBundle)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_unzip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/vmx_bench_unzip_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  gDir = tmpl;
  gZip = gDir + "/tools.zip";
  auto bytes = vmx::embeddedToolBundle();
  if (FILE* f = std::fopen(gZip.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::printf("archive: %zu bytes\n", bytes.size());

  benchmark::Initialize(&argc, argv);
  vmxbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::filesystem::remove_all(gDir);

  reporter.printRatio("BM_unzipBundle", "BM_unzip", 1.0);
  return 0;
}
