// A console reporter that also keeps each benchmark's real time, so that a
// benchmark of ours and one of a system tool on the same input, in one run,
// can be set against each other. Header only: bench folders include it by
// relative path.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vmxbench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }

  // Real time of the benchmark named so (any suffix such as "/real_time");
  // 0 when it did not run.
  double timeOf(const std::string& prefix) const {
    for (const auto& [name, t] : times_)
      if (name.rfind(prefix + "/", 0) == 0 || name == prefix) return t;
    return 0;
  }

  // "ratio ours / theirs = R (target <= T)", the names without their "BM_";
  // nothing unless both ran.
  void printRatio(const std::string& ours, const std::string& theirs, double target) const {
    const double a = timeOf(ours);
    const double b = timeOf(theirs);
    if (a > 0 && b > 0) {
      std::printf("ratio %s / %s = %.3f (target <= %.1f)\n", label(ours).c_str(),
                  label(theirs).c_str(), a / b, target);
    }
  }

 private:
  static std::string label(const std::string& name) {
    return name.rfind("BM_", 0) == 0 ? name.substr(3) : name;
  }

  std::map<std::string, double> times_;
};

}  // namespace vmxbench
