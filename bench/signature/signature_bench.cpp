// The signature rule and the package-list parser on car-sized and larger inputs.
#include <benchmark/benchmark.h>

#include <string>

#include "removal/package_list.h"
#include "removal/signature_rule.h"

namespace {

// A package dump of about `bytes` bytes whose signatures line comes near the end.
std::string bigDump(size_t bytes) {
  std::string dump = "Packages:\n  Package [com.velmorix.marketry] (4b1e2a0):\n";
  const std::string filler =
      "    declared permission com.velmorix.permission.X: prot=signature, INSTALLED\n";
  while (dump.size() + filler.size() < bytes) dump += filler;
  dump +=
      "    signatures=PackageSignatures{7b1c2d3 version:2, signatures:[5d6e7f80], past "
      "signatures:[]}\n    installPermissionsFixed=true\n";
  return dump;
}

std::string bigPackageList(int lines) {
  std::string reply;
  for (int i = 0; i < lines; ++i) {
    reply += "package:com.lixiang.sys.app" + std::to_string(i) + "\n";
  }
  return reply;
}

void BM_SignatureRule(benchmark::State& state) {
  const std::string dump = bigDump(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    vmx::SignatureReading r = vmx::readSignature(dump);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(dump.size()));
}
BENCHMARK(BM_SignatureRule)->Arg(4 << 10)->Arg(2 << 20);

void BM_PackageList(benchmark::State& state) {
  const std::string reply = bigPackageList(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto names = vmx::parsePackageList(reply);
    benchmark::DoNotOptimize(names);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(reply.size()));
}
BENCHMARK(BM_PackageList)->Arg(300)->Arg(5000);

}  // namespace
